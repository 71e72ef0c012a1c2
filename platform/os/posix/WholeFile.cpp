// SPDX-License-Identifier: MIT
#include "os/WholeFile.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "OwnerOfReplaced.h"
#include "WriteAll.h"
namespace os {

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The rename itself reaches the disk only with its folder.
void SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

FileReadResult ReadWholeFile(const std::string& path, std::string& contents) {
    // Non-blocking, so that a FIFO in the file's place cannot hang the reader.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? FileReadResult::kMissing : FileReadResult::kFailed;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return FileReadResult::kFailed;
    }
    std::string bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            close(fd);
            return FileReadResult::kFailed;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    contents.swap(bytes);
    return FileReadResult::kRead;
}

bool ReplaceWholeFile(const std::string& path, const std::string& contents) {
    if (path.empty()) return false;
    // A rename would replace a file that we may not write (the folder decides
    // that on POSIX), so the file's own permission is asked first.
    struct stat old {};
    const bool exists = stat(path.c_str(), &old) == 0;
    if (exists) {
        if (!S_ISREG(old.st_mode) || faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return false;
    } else if (errno != ENOENT) {
        return false;
    }

    // Everything that allocates comes before the rename: once the file is
    // replaced, nothing may fail.
    const std::string folder = FolderOf(path);
    std::vector<char> temporary(path.begin(), path.end());
    const char suffix[] = ".XXXXXX";
    temporary.insert(temporary.end(), suffix, suffix + sizeof suffix);
    // Created 0600: owner only.
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;

    bool ok = true;
    if (exists) {
        KeepOwnerOfReplaced(fd, old);
        ok = fchmod(fd, old.st_mode & 0777) == 0;
    }
    ok = ok && WriteAll(fd, contents) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporary.data(), path.c_str()) == 0;
    if (!ok) {
        unlink(temporary.data());
        return false;
    }
    SyncFolder(folder);
    return true;
}

}  // namespace os
