// SPDX-License-Identifier: MIT
#include "os/FileLock.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

// Each holder removes the lock file as it lets go, so a lock taken on a file
// that has since been removed or replaced is no lock: only the file that the
// name leads to now counts.
bool StillNamedBy(int fd, int folder, const std::string& name) {
    struct stat held {};
    struct stat named {};
    return fstat(fd, &held) == 0 && fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

FileLock::Result FileLock::Acquire(const std::string& lockPath, unsigned timeoutMs) {
    return AcquireIn(AT_FDCWD, lockPath, timeoutMs);
}

FileLock::Result FileLock::AcquireIn(std::intptr_t folderHandle, const std::string& name, unsigned timeoutMs) {
    Release();
    try {
        path_ = name;  // before the lock is taken: nothing may fail once it is held
    } catch (...) {
        return Result::kNoMemory;
    }
    const int folder = static_cast<int>(folderHandle);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        // No link followed, nothing but a regular file taken: a link planted
        // in its place could make us create a file elsewhere, and a FIFO would
        // block the open.
        const int fd =
            openat(folder, name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0600);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return Result::kUnavailable;
        }
        struct stat info {};
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            close(fd);
            return Result::kUnavailable;
        }
        // flock, not fcntl: its lock belongs to this open file, so closing any
        // other descriptor of the same file in the process does not drop it.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (StillNamedBy(fd, folder, name)) {
                // The folder's own descriptor, so that the release removes
                // the name in that folder even if the caller closes its own.
                const int kept = folder == AT_FDCWD ? AT_FDCWD : fcntl(folder, F_DUPFD_CLOEXEC, 0);
                if (kept == -1) {
                    close(fd);
                    return Result::kUnavailable;
                }
                folder_ = kept;
                handle_ = fd;
                return Result::kAcquired;
            }
            close(fd);
            continue;  // removed by its last holder meanwhile: take the next one at once
        }
        const int error = errno;
        close(fd);
        if (error != EWOULDBLOCK && error != EINTR) return Result::kUnavailable;
        if (std::chrono::steady_clock::now() >= deadline) return Result::kBusy;
        std::this_thread::sleep_for(pause);
        if (pause < std::chrono::milliseconds(16)) pause *= 2;
    }
}

void FileLock::Release() {
    if (handle_ < 0) return;
    // Removed while still held, so that no one can lock this file afterwards
    // and believe the lock is theirs.
    const int folder = static_cast<int>(folder_);
    unlinkat(folder, path_.c_str(), 0);
    close(static_cast<int>(handle_));
    if (folder >= 0) close(folder);
    handle_ = -1;
    folder_ = -1;
}

}  // namespace os
