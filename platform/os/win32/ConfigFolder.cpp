// SPDX-License-Identifier: MIT
#include "os/ConfigFolder.h"

#include <cstdlib>

namespace os {

std::string UserConfigFolder() {
    try {
        // Narrow, in the ANSI code page, as every file name the component takes.
        const char* appData = std::getenv("APPDATA");
        if (appData == nullptr || appData[0] == '\0') return std::string();
        std::string folder(appData);
        if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
        return folder;
    } catch (...) {
        return std::string();  // out of memory
    }
}

}  // namespace os
