// SPDX-License-Identifier: MIT
#include "os/FolderFile.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "LinkedFolder.h"
#include "OwnerOfReplaced.h"
#include "WriteAll.h"

namespace os {

namespace {

FileReadResult ReadFailureOf(int error) {
    switch (error) {
        case EACCES:
        case EPERM: return FileReadResult::kDenied;
        case EISDIR:
        case ENXIO: return FileReadResult::kNotRegular;
        case ENOMEM: return FileReadResult::kNoMemory;
        default: return FileReadResult::kFailed;  // ELOOP: a link in the file's place
    }
}

// A name of its own beside the file, created only if nobody has it yet; 0600.
int CreateTemporary(int folder, const std::string& name, std::string& temporary) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[64];
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        std::snprintf(suffix, sizeof suffix, ".%ld.%llx.%u", static_cast<long>(getpid()),
                      static_cast<unsigned long long>(now), ++counter);
        temporary = name + suffix;
        const int fd =
            openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

FolderFile::~FolderFile() { Close(); }

void FolderFile::Close() {
    if (folder_ >= 0) close(static_cast<int>(folder_));
    folder_ = -1;
    if (file_ >= 0) close(static_cast<int>(file_));
    file_ = -1;
}

FolderFile::OpenResult FolderFile::Open(const std::string& path, Use use) {
    Close();
    if (use == Use::kRead && !path.empty() && path.back() != '/') {
        // The common case costs what a plain read does; with a link on the
        // way, the folder is reached name by name as for a replace.
        const int file = OpenWithoutLinks(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (file >= 0) {
            file_ = file;
            return OpenResult::kOpened;
        }
        if (errno == ENOENT) return OpenResult::kMissingFolder;  // no file there, nor a link to one
    }
    int folder = -1;
    switch (OpenLinkedFolder(path, folder, name_)) {
        case LinkResolution::kResolved: break;
        case LinkResolution::kMissingFolder: return OpenResult::kMissingFolder;
        case LinkResolution::kForeignLink: return OpenResult::kForeignLink;
        case LinkResolution::kFailed: return OpenResult::kFailed;
        case LinkResolution::kNoMemory: return OpenResult::kNoMemory;
    }
    folder_ = folder;
    return OpenResult::kOpened;
}

FileReadResult FolderFile::Read(std::string& contents, std::size_t mostBytes, FileIdentity& identity) const {
    identity = FileIdentity{};
    int fd = static_cast<int>(file_);
    file_ = -1;
    if (fd < 0) {
        if (folder_ < 0) return FileReadResult::kMissing;
        // Non-blocking, so that a FIFO in the file's place cannot hang the
        // reader; no link followed, so that the name still means the file opened.
        fd =
            openat(static_cast<int>(folder_), name_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
        if (fd < 0) return errno == ENOENT ? FileReadResult::kMissing : ReadFailureOf(errno);
    }
    FileReadResult result = FileReadResult::kRead;
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        result = FileReadResult::kFailed;
    } else if (!S_ISREG(info.st_mode)) {
        result = FileReadResult::kNotRegular;
    } else if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > mostBytes) {
        result = FileReadResult::kTooLarge;
    }
    std::string bytes;
    if (result == FileReadResult::kRead) {
        try {
            bytes.resize(static_cast<std::size_t>(info.st_size));
        } catch (const std::bad_alloc&) {
            result = FileReadResult::kNoMemory;
        }
    }
    std::size_t done = 0;
    while (result == FileReadResult::kRead) {
        // One byte past the size: a file that grew since fstat is noticed.
        if (done == bytes.size()) {
            char extra = 0;
            const ssize_t got = read(fd, &extra, 1);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) result = FileReadResult::kFailed;
            if (got > 0) result = FileReadResult::kTooLarge;  // growing under us: refused, not chased
            break;
        }
        const ssize_t got = read(fd, &bytes[done], bytes.size() - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            result = FileReadResult::kFailed;
        } else if (got == 0) {
            bytes.resize(done);  // shrank meanwhile
            break;
        } else {
            done += static_cast<std::size_t>(got);
        }
    }
    close(fd);
    if (result != FileReadResult::kRead) return result;
    identity.exists = true;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.index = static_cast<std::uint64_t>(info.st_ino);
    contents.swap(bytes);
    return result;
}

FileLock::Result FolderFile::Lock(FileLock& lock, const char* suffix, unsigned timeoutMs) const {
    if (folder_ < 0) return FileLock::Result::kUnavailable;
    try {
        return lock.AcquireIn(folder_, name_ + suffix, timeoutMs);
    } catch (const std::bad_alloc&) {
        return FileLock::Result::kNoMemory;
    }
}

// Whether name in folder is still the file that was read (or still absent).
static bool StillTheFileRead(int folder, const std::string& name, const FileIdentity& read) {
    struct stat now {};
    if (fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT && !read.exists;
    return read.exists && S_ISREG(now.st_mode) && now.st_dev == static_cast<dev_t>(read.device) &&
           now.st_ino == static_cast<ino_t>(read.index);
}

FolderFile::ReplaceResult FolderFile::Replace(const std::string& contents, const FileIdentity& read) const {
    if (folder_ < 0) return ReplaceResult::kFailed;
    const int folder = static_cast<int>(folder_);
    struct stat old {};
    const bool exists = fstatat(folder, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) return ReplaceResult::kFailed;
    if (!StillTheFileRead(folder, name_, read)) return ReplaceResult::kSwapped;
    // A rename would replace a file that we may not write (the folder
    // decides that on POSIX), so the file's own permission is asked first.
    if (exists && faccessat(folder, name_.c_str(), W_OK, AT_EACCESS) != 0) return ReplaceResult::kFailed;

    std::string temporary;
    int fd = -1;
    try {
        fd = CreateTemporary(folder, name_, temporary);
    } catch (const std::bad_alloc&) {
        return ReplaceResult::kNoMemory;
    }
    if (fd < 0) return ReplaceResult::kNotCreated;

    bool ok = true;
    if (exists) {
        KeepOwnerOfReplaced(fd, old);
        ok = fchmod(fd, old.st_mode & 0777) == 0;
    }
    ReplaceResult result = ReplaceResult::kReplaced;
    if (!ok || !WriteAll(fd, contents)) {
        result = ReplaceResult::kNotWritten;
    } else if (fsync(fd) != 0) {
        result = ReplaceResult::kNotFlushed;
    }
    if (close(fd) != 0 && result == ReplaceResult::kReplaced) result = ReplaceResult::kNotClosed;
    // Asked again as late as can be: a file swapped in while the new one was
    // written is not replaced either. (A rename replaces a link itself, never
    // what it leads to, so what slips in after this is not written through.)
    if (result == ReplaceResult::kReplaced && !StillTheFileRead(folder, name_, read)) result = ReplaceResult::kSwapped;
    if (result == ReplaceResult::kReplaced && renameat(folder, temporary.c_str(), folder, name_.c_str()) != 0)
        result = ReplaceResult::kNotMoved;
    if (result != ReplaceResult::kReplaced) {
        unlinkat(folder, temporary.c_str(), 0);
        return result;
    }
    // The rename itself reaches the disk only with its folder.
    fsync(folder);
    return result;
}

}  // namespace os
