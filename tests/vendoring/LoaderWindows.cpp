// SPDX-License-Identifier: MIT
#include <windows.h>

#include "Loader.h"

std::string BesideProgram(const char* name) {
    std::string program(32768, '\0');
    program.resize(GetModuleFileNameA(nullptr, &program[0], static_cast<DWORD>(program.size())));
    return program.substr(0, program.rfind('\\') + 1) + name;
}

void* LoadLibraryAt(const std::string& path, std::string& error) {
    HMODULE library = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr) error = "LoadLibraryExA failed with error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(library);
}

void* LoadedLibraryAt(const std::string& path) {
    HMODULE library = nullptr;
    // Counts a reference, as dlopen(RTLD_NOLOAD) does.
    if (!GetModuleHandleExA(0, path.c_str(), &library)) return nullptr;
    return reinterpret_cast<void*>(library);
}

void* FindName(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
}

void FreeLibraryHandle(void* library) { FreeLibrary(reinterpret_cast<HMODULE>(library)); }
