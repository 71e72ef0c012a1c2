// SPDX-License-Identifier: MIT
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ComponentLoader.h"

namespace {
void* theLibrary = nullptr;
}

std::string ComponentBesideProgram(std::string& error) {
    // The kernel's own record of the running program, not argv[0].
    std::string program(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", &program[0], program.size());
    // readlink cuts a long path silently, so a result that fills the buffer counts as failure.
    if (length <= 0 || static_cast<size_t>(length) >= program.size()) {
        error = std::string("readlink /proc/self/exe: ") + std::strerror(errno);
        return std::string();
    }
    program.resize(static_cast<size_t>(length));
    // Keeps the slash: /opt/app/host gives /opt/app/libBaseMgrService.so.
    return program.substr(0, program.rfind('/') + 1) + "libBaseMgrService.so";
}

std::string FullPathOf(const std::string& name, std::string& error) {
    if (!name.empty() && name[0] == '/') return name;
    std::string folder(4096, '\0');
    if (getcwd(&folder[0], folder.size()) == nullptr) {
        error = std::string("getcwd: ") + std::strerror(errno);
        return std::string();
    }
    folder.resize(std::strlen(folder.c_str()));
    return folder + (folder.back() == '/' ? "" : "/") + name;
}

GetBaseMgrServiceFn LoadComponent(const std::string& path, std::string& error) {
    // The component finds the libraries beside it by itself (DT_RPATH $ORIGIN).
    theLibrary = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (theLibrary == nullptr) {
        error = dlerror();
        return nullptr;
    }
    void* entry = dlsym(theLibrary, "GetBaseMgrService");
    // The handle is kept here, so UnloadComponent can still close the library.
    if (entry == nullptr) error = "no export GetBaseMgrService";
    return reinterpret_cast<GetBaseMgrServiceFn>(entry);
}

void UnloadComponent() {
    if (theLibrary != nullptr) dlclose(theLibrary);
    // Makes a repeated call do nothing.
    theLibrary = nullptr;
}
