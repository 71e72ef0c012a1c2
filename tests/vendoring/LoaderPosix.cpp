// SPDX-License-Identifier: MIT
#include <dlfcn.h>
#include <unistd.h>

#include "Loader.h"

std::string BesideProgram(const char* name) {
    std::string program(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", &program[0], program.size());
    program.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return program.substr(0, program.rfind('/') + 1) + name;
}

void* LoadLibraryAt(const std::string& path, std::string& error) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) error = dlerror();
    return library;
}

void* LoadedLibraryAt(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD); }

void* FindName(void* library, const char* name) { return dlsym(library, name); }

void FreeLibraryHandle(void* library) { dlclose(library); }
