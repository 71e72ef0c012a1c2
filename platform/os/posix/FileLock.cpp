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
bool StillNamedBy(int fd, const std::string& path) {
    struct stat held {};
    struct stat named {};
    return fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

}  // namespace

FileLock::Result FileLock::Acquire(const std::string& lockPath, unsigned timeoutMs) {
    Release();
    try {
        path_ = lockPath;  // before the lock is taken: nothing may fail once it is held
    } catch (...) {
        return Result::kUnavailable;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        // No link followed: a link planted in its place could make us create a
        // file elsewhere.
        const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return Result::kUnavailable;
        }
        // flock, not fcntl: its lock belongs to this open file, so closing any
        // other descriptor of the same file in the process does not drop it.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (StillNamedBy(fd, lockPath)) {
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
    unlink(path_.c_str());
    close(static_cast<int>(handle_));
    handle_ = -1;
}

}  // namespace os
