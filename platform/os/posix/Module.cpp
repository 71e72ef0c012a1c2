// SPDX-License-Identifier: MIT
#include "os/Module.h"

#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace os {

std::string PlatformLibraryName(const char* dllName) {
    std::string stem(dllName);
    const std::string suffix = ".dll";
    if (stem.size() > suffix.size() && strcasecmp(stem.c_str() + stem.size() - suffix.size(), suffix.c_str()) == 0) {
        stem.resize(stem.size() - suffix.size());
    }
    // The stand-ins carry generic names of outside libraries (stack); a host
    // may have loaded a library of its own by such a name. The product's own
    // names (BaseMgrService) cannot meet a host's.
    const std::string product = "basemgr";
    const bool productName = strncasecmp(stem.c_str(), product.c_str(), product.size()) == 0;
    return "lib" + (productName ? stem : product + "-" + stem) + ".so";
}

namespace {

// The running program's own file, whatever folder it was started from.
std::string ProgramPath() {
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer));
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof(buffer)) return std::string();
    return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace

std::string ModuleFolderOf(const void* address) {
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || info.dli_fname == nullptr)
        return std::string();
    // For the program itself the loader reports argv[0], which may be a bare
    // name found through PATH or relative to a folder since left.
    const bool isProgram = map != nullptr && map->l_name != nullptr && map->l_name[0] == '\0';
    std::string path = isProgram ? ProgramPath() : std::string(info.dli_fname);
    if (!isProgram && path[0] != '/') {
        // Loaded by a relative name: the loader fixed the absolute folder
        // when it loaded the library; the working folder may have changed since.
        // That folder is the working folder then (up to PATH_MAX) joined with
        // the name's own folder part (up to PATH_MAX).
        char origin[2 * PATH_MAX + 2];
        if (map == nullptr || dlinfo(map, RTLD_DI_ORIGIN, origin) != 0 || origin[0] != '/') return std::string();
        return std::string(origin) + '/';
    }
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || path[0] != '/') return std::string();
    return path.substr(0, slash + 1);
}

ModuleHandle LoadLibraryByPath(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }

void* FindExport(ModuleHandle module, const char* name) {
    if (module == nullptr) return nullptr;
    return dlsym(module, name);
}

void FreeLibraryHandle(ModuleHandle module) {
    if (module != nullptr) dlclose(module);
}

}  // namespace os
