// SPDX-License-Identifier: MIT
#include "os/Module.h"

#include <windows.h>

#include <vector>

namespace os {

std::string PlatformLibraryName(const char* dllName) { return std::string(dllName); }

std::string ModuleFolderOf(const void* address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module)) {
        return std::string();
    }
    // The path may exceed MAX_PATH; grow until it fits.
    std::vector<char> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameA(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::string();
        if (length < path.size()) {
            const std::string full(path.data(), length);
            const std::size_t separator = full.find_last_of("\\/");
            if (separator == std::string::npos) return std::string();
            return full.substr(0, separator + 1);
        }
        path.resize(path.size() * 2);
    }
}

// The folder of the loaded library is searched for its own imports (a plain
// LoadLibraryA of a full path does not find a sibling that it imports); the
// current directory and PATH are not.
ModuleHandle LoadLibraryByPath(const char* path) {
    return LoadLibraryExA(path, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

void* FindExport(ModuleHandle module, const char* name) {
    if (module == nullptr) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void FreeLibraryHandle(ModuleHandle module) {
    if (module != nullptr) FreeLibrary(static_cast<HMODULE>(module));
}

}  // namespace os
