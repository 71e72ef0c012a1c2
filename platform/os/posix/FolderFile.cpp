// SPDX-License-Identifier: MIT
// The system's own file calls on POSIX: every step works on the folder's
// descriptor and the file's own name there, following no link.
#include "os/FileSystem.h"

#include <atomic>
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
#include "os/FileLock.h"
#include "os/NeverDestroyed.h"

namespace os {

namespace {

FileStatus ReadFailureOf(int error) {
    switch (error) {
        case EACCES:
        case EPERM: return FileStatus::kDenied;
        case EISDIR:
        case ENXIO: return FileStatus::kNotRegular;
        case ENOMEM: return FileStatus::kNoMemory;
        default: return FileStatus::kFailed;  // ELOOP: a link in the file's place
    }
}

// A link of the kernel's own, opened as the kernel opens it: into the file
// it stands for (a deleted file, a pipe, a file of another mount namespace),
// whatever its text says. That file is judged first through a handle that
// opens nothing, so that only a regular file is ever opened for reading (a
// FIFO or a device behind the link is not); the caller judges the file it
// then opened once more.
FileStatus OpenThroughSystemLink(int folder, const std::string& name, int& fd) {
    const int found = openat(folder, name.c_str(), O_PATH | O_CLOEXEC);
    if (found < 0) return errno == ENOENT ? FileStatus::kMissing : ReadFailureOf(errno);
    struct stat info {};
    const int looked = fstat(found, &info);
    close(found);
    if (looked != 0) return FileStatus::kFailed;
    if (!S_ISREG(info.st_mode)) return FileStatus::kNotRegular;
    fd = openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? FileStatus::kMissing : ReadFailureOf(errno);
    return FileStatus::kOk;
}

// Whether what a name leads to now (not following a link) is the file that was read.
bool IsTheFileRead(const struct stat& now, const FileIdentity& read) {
    return read.exists && S_ISREG(now.st_mode) && now.st_dev == static_cast<dev_t>(read.device) &&
           now.st_ino == static_cast<ino_t>(read.index);
}

// Whether name in folder is still the file that was read (or still absent).
bool StillTheFileRead(int folder, const std::string& name, const FileIdentity& read) {
    struct stat now {};
    if (fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT && !read.exists;
    return IsTheFileRead(now, read);
}

class PosixFileSystem final : public FileSystem {
public:
    FileStatus OpenFolder(const std::string& path, FileUse use, FileFolder& where) override {
        where = FileFolder{};
        if (use == FileUse::kRead && !path.empty() && path.back() != '/') {
            // The common case costs what a plain read does; with a link on the
            // way, the folder is reached name by name as for a replace.
            const int file = OpenWithoutLinks(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
            if (file >= 0) {
                where.file = file;
                where.opened = true;
                return FileStatus::kOk;
            }
            if (errno == ENOENT) return FileStatus::kMissing;  // no file there, nor a link to one
        }
        int folder = -1;
        std::string name;
        bool systemLink = false;
        switch (OpenLinkedFolder(path, folder, name, systemLink)) {
            case LinkResolution::kResolved: break;
            case LinkResolution::kMissingFolder: return FileStatus::kMissing;
            case LinkResolution::kForeignLink: return FileStatus::kForeignLink;
            case LinkResolution::kFailed: return errno == ENAMETOOLONG ? FileStatus::kNameTooLong : FileStatus::kFailed;
            case LinkResolution::kNoMemory: return FileStatus::kNoMemory;
        }
        // A file's name the folder's file system cannot hold: no call on it
        // could tell more than an I/O error.
        const long mostName = fpathconf(folder, _PC_NAME_MAX);
        if (mostName > 0 && name.size() > static_cast<unsigned long>(mostName)) {
            close(folder);
            return FileStatus::kNameTooLong;
        }
        if (systemLink && use != FileUse::kRead) {
            close(folder);
            return FileStatus::kSystemLink;
        }
        where.folder = folder;
        where.name.swap(name);
        where.throughSystemLink = systemLink;
        where.opened = true;
        return FileStatus::kOk;
    }

    void CloseFolder(FileFolder& where) override {
        if (where.folder >= 0) close(static_cast<int>(where.folder));
        if (where.file >= 0) close(static_cast<int>(where.file));
        where.folder = -1;
        where.file = -1;
        where.opened = false;
    }

    FileStatus Read(const FileFolder& where, const std::string& name, std::size_t mostBytes, std::string& contents,
                    FileIdentity& identity) override {
        identity = FileIdentity{};
        int fd = static_cast<int>(where.file);
        where.file = -1;
        if (fd < 0) {
            if (where.folder < 0) return FileStatus::kMissing;
            if (where.throughSystemLink) {
                const FileStatus through = OpenThroughSystemLink(static_cast<int>(where.folder), name, fd);
                if (through != FileStatus::kOk) return through;
            } else {
                // Non-blocking, so that a FIFO in the file's place cannot hang the
                // reader; no link followed, so that the name still means the file opened.
                fd = openat(static_cast<int>(where.folder), name.c_str(),
                            O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
                if (fd < 0) return errno == ENOENT ? FileStatus::kMissing : ReadFailureOf(errno);
            }
        }
        FileStatus result = FileStatus::kOk;
        struct stat info {};
        if (fstat(fd, &info) != 0) {
            result = FileStatus::kFailed;
        } else if (!S_ISREG(info.st_mode)) {
            result = FileStatus::kNotRegular;
        } else if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > mostBytes) {
            result = FileStatus::kTooLarge;
        }
        std::string bytes;
        if (result == FileStatus::kOk) {
            try {
                bytes.resize(static_cast<std::size_t>(info.st_size));
            } catch (const std::bad_alloc&) {
                result = FileStatus::kNoMemory;
            }
        }
        std::size_t done = 0;
        while (result == FileStatus::kOk) {
            // One byte past the size: a file that grew since fstat is noticed.
            if (done == bytes.size()) {
                char extra = 0;
                const ssize_t got = read(fd, &extra, 1);
                if (got < 0 && errno == EINTR) continue;
                if (got < 0) result = FileStatus::kFailed;
                if (got > 0) result = FileStatus::kTooLarge;  // growing under us: refused, not chased
                break;
            }
            const ssize_t got = read(fd, &bytes[done], bytes.size() - done);
            if (got < 0) {
                if (errno == EINTR) continue;
                result = FileStatus::kFailed;
            } else if (got == 0) {
                bytes.resize(done);  // shrank meanwhile
                break;
            } else {
                done += static_cast<std::size_t>(got);
            }
        }
        close(fd);
        if (result != FileStatus::kOk) return result;
        identity.exists = true;
        identity.device = static_cast<std::uint64_t>(info.st_dev);
        identity.index = static_cast<std::uint64_t>(info.st_ino);
        contents.swap(bytes);
        return result;
    }

    FileStatus Lock(const FileFolder& where, const std::string& name, unsigned timeoutMs, FileLock& lock) override {
        if (where.folder < 0) return FileStatus::kFailed;
        switch (lock.AcquireIn(where.folder, name, timeoutMs)) {
            case FileLock::Result::kAcquired: return FileStatus::kOk;
            case FileLock::Result::kBusy: return FileStatus::kBusy;
            case FileLock::Result::kNoMemory: return FileStatus::kNoMemory;
            case FileLock::Result::kUnavailable: break;
        }
        return FileStatus::kFailed;
    }

    FileStatus CreateTemporary(const FileFolder& where, const std::string& name, const FileIdentity& replaced,
                               NewFile& file) override {
        if (where.folder < 0) return FileStatus::kFailed;
        const int folder = static_cast<int>(where.folder);
        struct stat old {};
        const bool exists = fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
        if (!exists && errno != ENOENT) return FileStatus::kDenied;
        // Still the file read (or still absent), judged on the one look above.
        if (exists ? !IsTheFileRead(old, replaced) : replaced.exists) return FileStatus::kSwapped;
        // A rename would replace a file that we may not write (the folder
        // decides that on POSIX), so the file's own permission is asked first.
        if (exists && faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0) return FileStatus::kDenied;
        // Owner only (0600) until it is given the replaced file's mode.
        const int fd =
            openat(folder, file.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd < 0) return errno == EEXIST ? FileStatus::kExists : FileStatus::kFailed;
        if (exists) {
            KeepOwnerOfReplaced(fd, old);
            if (fchmod(fd, old.st_mode & 0777) != 0) {
                close(fd);
                unlinkat(folder, file.name.c_str(), 0);
                return FileStatus::kFailed;
            }
        }
        file.handle = fd;
        return FileStatus::kOk;
    }

    FileStatus Write(NewFile& file, const std::string& contents) override {
        return WriteAll(static_cast<int>(file.handle), contents) ? FileStatus::kOk : FileStatus::kFailed;
    }

    FileStatus Flush(NewFile& file) override {
        return fsync(static_cast<int>(file.handle)) == 0 ? FileStatus::kOk : FileStatus::kFailed;
    }

    FileStatus Close(NewFile& file) override {
        const int fd = static_cast<int>(file.handle);
        file.handle = -1;
        return close(fd) == 0 ? FileStatus::kOk : FileStatus::kFailed;
    }

    FileStatus Replace(const FileFolder& where, const std::string& temporary, const std::string& name,
                       const FileIdentity& replaced) override {
        const int folder = static_cast<int>(where.folder);
        // Asked again as late as can be: a file swapped in while the new one was
        // written is not replaced either. (A rename replaces a link itself, never
        // what it leads to, so what slips in after this is not written through.)
        if (!StillTheFileRead(folder, name, replaced)) return FileStatus::kSwapped;
        return renameat(folder, temporary.c_str(), folder, name.c_str()) == 0 ? FileStatus::kOk : FileStatus::kFailed;
    }

    // The rename itself reaches the disk only with its folder.
    FileStatus FlushFolder(const FileFolder& where, const std::string&) override {
        return fsync(static_cast<int>(where.folder)) == 0 ? FileStatus::kOk : FileStatus::kFailed;
    }

    void Remove(const FileFolder& where, const std::string& name) override {
        unlinkat(static_cast<int>(where.folder), name.c_str(), 0);
    }
};

}  // namespace

FileSystem& RealFileSystem() {
    // Never destroyed: a save during the process's exit still finds it.
    static NeverDestroyed<PosixFileSystem> files;
    return *files.get();
}

// Every call counts on, so each attempt gets a name of its own.
std::string TemporaryName(const std::string& name, unsigned /*attempt*/) {
    static std::atomic<unsigned> counter{0};
    char suffix[64];
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    std::snprintf(suffix, sizeof suffix, ".%ld.%llx.%u", static_cast<long>(getpid()),
                  static_cast<unsigned long long>(now), ++counter);
    return name + suffix;
}

}  // namespace os
