// SPDX-License-Identifier: MIT
// An exclusive advisory lock that cooperating processes take on a small lock
// file before they read, change and replace the file it stands for. Programs
// that do not take it are not kept out: advisory only.
//
// The lock file is created readable and writable by its owner only and is
// removed again by the holder when it lets go, so it exists only while someone
// holds or waits for the lock. A holder that dies loses the lock with its
// process; a lock file it leaves behind is taken over by the next writer.
// One object holds at most one lock; it is not safe to use from two threads
// at once.
#ifndef OS_FILELOCK_H
#define OS_FILELOCK_H

#include <cstdint>
#include <string>

namespace os {

class FileLock {
public:
    enum class Result {
        kAcquired,
        kBusy,         // someone else held it for the whole wait
        kUnavailable,  // the lock file cannot be created or opened (missing or read-only folder, a link in its place)
        kNoMemory,
    };

    FileLock() = default;
    ~FileLock() { Release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Waits at most timeoutMs for the lock on lockPath. The lock file is never
    // reached through a link: a link (or, on Windows, any reparse point) or
    // anything but a regular file in its place gives kUnavailable.
    Result Acquire(const std::string& lockPath, unsigned timeoutMs);
    // The same for the file called name in an open folder (a descriptor on
    // POSIX, which the lock duplicates); on Windows folder is not used and
    // name is the lock file's full path.
    Result AcquireIn(std::intptr_t folder, const std::string& name, unsigned timeoutMs);
    // Lets go of the lock, if held.
    void Release();

private:
    std::intptr_t handle_ = -1;  // a descriptor or a HANDLE; -1 when nothing is held
    std::intptr_t folder_ = -1;  // POSIX: the folder's descriptor while a lock is held
    std::string path_;
};

}  // namespace os

#endif
