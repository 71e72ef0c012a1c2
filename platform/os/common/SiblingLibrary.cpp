// SPDX-License-Identifier: MIT
// The same on every system: the caller's folder plus the system's file name.
#include "os/Module.h"

namespace os {

ModuleHandle LoadSiblingLibrary(const char* dllName, const void* addressInCaller) {
    try {
        const std::string folder = ModuleFolderOf(addressInCaller);
        if (folder.empty()) return nullptr;
        return LoadLibraryByPath((folder + PlatformLibraryName(dllName)).c_str());
    } catch (...) {
        return nullptr;  // out of memory building the path
    }
}

}  // namespace os
