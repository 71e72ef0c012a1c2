// SPDX-License-Identifier: MIT
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/FolderFile.h"

namespace os {

FileReadResult FolderFile::Examine(bool& folder, bool& writable) const {
    folder = false;
    writable = false;
    if (where_.folder < 0) return FileReadResult::kMissing;
    const int fd = openat(static_cast<int>(where_.folder), where_.name.c_str(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT) return FileReadResult::kMissing;
        return errno == EACCES || errno == EPERM ? FileReadResult::kDenied : FileReadResult::kFailed;
    }
    struct stat info {};
    FileReadResult result = FileReadResult::kRead;
    if (fstat(fd, &info) != 0) {
        result = FileReadResult::kFailed;
    } else if (!S_ISREG(info.st_mode)) {
        folder = S_ISDIR(info.st_mode);
        result = FileReadResult::kNotRegular;
    } else {
        // Asked of the file opened, not of whatever has its name by now.
        writable = faccessat(fd, "", W_OK, AT_EACCESS | AT_EMPTY_PATH) == 0;
        if (!writable && errno == EINVAL)  // a system that knows no AT_EMPTY_PATH here: the name it is
            writable = faccessat(static_cast<int>(where_.folder), where_.name.c_str(), W_OK, AT_EACCESS) == 0;
    }
    close(fd);
    return result;
}

bool FolderFile::TakesNewFiles(std::string& reason) const {
    if (where_.folder < 0) {
        reason = std::strerror(ENOENT);
        return false;
    }
    for (unsigned attempt = 0;; ++attempt) {
        const std::string probe = ".basemgr-probe-" + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
        const int fd = openat(static_cast<int>(where_.folder), probe.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd >= 0) {
            close(fd);
            unlinkat(static_cast<int>(where_.folder), probe.c_str(), 0);
            return true;
        }
        if (errno != EEXIST || attempt == 100) {
            reason = std::strerror(errno);
            return false;
        }
    }
}

}  // namespace os
