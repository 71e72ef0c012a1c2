// SPDX-License-Identifier: MIT
#include "os/LibraryFile.h"

#include <unistd.h>

#include <cerrno>

namespace os {

bool LibraryFileIsMissing(const std::string& path) {
    if (access(path.c_str(), F_OK) == 0) return false;
    return errno == ENOENT || errno == ENOTDIR;
}

}  // namespace os
