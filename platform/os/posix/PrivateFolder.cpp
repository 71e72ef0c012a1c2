// SPDX-License-Identifier: MIT
#include "os/PrivateFolder.h"

#include <errno.h>
#include <sys/stat.h>

#include <cstring>

namespace os {

int CreatePrivateFolder(const std::string& path, std::string& reason) {
    // Never wider than 0700 from its first moment; the umask may only narrow it.
    if (mkdir(path.c_str(), 0700) != 0) {
        if (errno == EEXIST) return 1;
        reason = std::strerror(errno);
        return -1;
    }
    // Give back what a narrow umask took from the owner.
    if (chmod(path.c_str(), 0700) != 0) {
        reason = std::strerror(errno);
        return -1;
    }
    return 0;
}

}  // namespace os
