#include "os/Module.h"

#include <dlfcn.h>

#include <cstring>

namespace os {

std::string PlatformLibraryName(const char* dllName) {
    std::string stem(dllName);
    const std::string suffix = ".dll";
    if (stem.size() > suffix.size() &&
        strcasecmp(stem.c_str() + stem.size() - suffix.size(), suffix.c_str()) == 0) {
        stem.resize(stem.size() - suffix.size());
    }
    return "lib" + stem + ".so";
}

std::string ModuleFolderOf(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return std::string();
    std::string path(info.dli_fname);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return path.substr(0, slash + 1);
}

ModuleHandle LoadLibraryByPath(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }

ModuleHandle LoadSiblingLibrary(const char* dllName, const void* addressInCaller) {
    try {
        const std::string folder = ModuleFolderOf(addressInCaller);
        if (folder.empty()) return nullptr;
        return LoadLibraryByPath((folder + PlatformLibraryName(dllName)).c_str());
    } catch (...) {
        return nullptr;  // out of memory building the path
    }
}

void* FindExport(ModuleHandle module, const char* name) {
    if (module == nullptr) return nullptr;
    return dlsym(module, name);
}

void FreeLibraryHandle(ModuleHandle module) {
    if (module != nullptr) dlclose(module);
}

}  // namespace os
