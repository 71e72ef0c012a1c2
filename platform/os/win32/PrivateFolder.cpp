// SPDX-License-Identifier: MIT
#include "os/PrivateFolder.h"

#include <windows.h>

#include <string>

namespace os {

int CreatePrivateFolder(const std::string& path, std::string& reason) {
    if (CreateDirectoryA(path.c_str(), nullptr)) return 0;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS) return 1;
    reason = "Windows error " + std::to_string(error);
    return -1;
}

}  // namespace os
