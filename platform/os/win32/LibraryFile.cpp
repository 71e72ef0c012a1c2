// SPDX-License-Identifier: MIT
#include "os/LibraryFile.h"

#include <windows.h>

namespace os {

// The name is in the ANSI code page, as the loader's own calls take it.
bool LibraryFileIsMissing(const std::string& path) {
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace os
