// SPDX-License-Identifier: MIT
#include "FileCallFailure.h"
#include "FsyncHook.h"

#include <array>
#include <cerrno>
#include <cstdarg>
#include <mutex>
#include <utility>

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {
namespace {

struct Planned {
    int error = 0;
    int skip = 0;
    int times = 0;
};

constexpr std::size_t kCalls = static_cast<std::size_t>(FileCall::kRename) + 1;

std::mutex planMutex;
std::array<Planned, kCalls> plans;
std::array<int, kCalls> counts{};
std::function<void(int, const char*)> beforeCreation;
std::function<void()> beforeRead;
std::function<void()> beforeFlock;
std::function<void()> beforeFsync;
std::function<void()> afterOpen;
int lastCreationFlags = 0;
int temporaryFd = -1;

template <typename Function>
Function Real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// Counts the call and says whether it is to fail (with errno set).
bool ShouldFail(FileCall call) {
    std::lock_guard<std::mutex> guard(planMutex);
    const auto index = static_cast<std::size_t>(call);
    ++counts[index];
    Planned& plan = plans[index];
    if (plan.times == 0) return false;
    if (plan.skip > 0) {
        --plan.skip;
        return false;
    }
    --plan.times;
    errno = plan.error;
    return true;
}

void FailFileCall(FileCall call, int error, int skip, int times) {
    std::lock_guard<std::mutex> guard(planMutex);
    plans[static_cast<std::size_t>(call)] = Planned{error, skip, times};
}

void ClearFileCallFailures() {
    std::lock_guard<std::mutex> guard(planMutex);
    plans = {};
    counts = {};
    beforeCreation = nullptr;
    beforeRead = nullptr;
    beforeFlock = nullptr;
    afterOpen = nullptr;
}

int FileCallCount(FileCall call) {
    std::lock_guard<std::mutex> guard(planMutex);
    return counts[static_cast<std::size_t>(call)];
}

void BeforeNextTemporaryCreation(std::function<void(int folder, const char* name)> action) {
    std::lock_guard<std::mutex> guard(planMutex);
    beforeCreation = std::move(action);
}

int FlagsOfLastTemporaryCreation() {
    std::lock_guard<std::mutex> guard(planMutex);
    return lastCreationFlags;
}

void BeforeNextRead(std::function<void()> action) {
    std::lock_guard<std::mutex> guard(planMutex);
    beforeRead = std::move(action);
}

// Here with the replaced fsync, so that a test that only sets this action
// links the replacement too.
void BeforeNextFsync(std::function<void()> action) {
    std::lock_guard<std::mutex> guard(planMutex);
    beforeFsync = std::move(action);
}

void BeforeNextFlock(std::function<void()> action) {
    std::lock_guard<std::mutex> guard(planMutex);
    beforeFlock = std::move(action);
}

void AfterNextOpen(std::function<void()> action) {
    std::lock_guard<std::mutex> guard(planMutex);
    afterOpen = std::move(action);
}

}  // namespace testing_support

using testing_support::FileCall;
using testing_support::ShouldFail;

// Seen by the shared libraries too, whatever the build hides by default.
#define SEAM extern "C" __attribute__((visibility("default")))

SEAM int openat(int folder, const char* name, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    using Openat = int (*)(int, const char*, int, ...);
    static const Openat real = testing_support::Real<Openat>("openat");
    const bool creation = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
    if (!creation) {
        const int fd = real(folder, name, flags, mode);
        std::function<void()> action;
        {
            std::lock_guard<std::mutex> guard(testing_support::planMutex);
            action.swap(testing_support::afterOpen);
        }
        if (action) {
            const int error = errno;  // the open's, not the action's
            action();
            errno = error;
        }
        return fd;
    }
    std::function<void(int, const char*)> action;
    {
        std::lock_guard<std::mutex> guard(testing_support::planMutex);
        action.swap(testing_support::beforeCreation);
        testing_support::lastCreationFlags = flags;
    }
    if (action) action(folder, name);
    if (ShouldFail(FileCall::kCreateTemporary)) return -1;
    const int fd = real(folder, name, flags, mode);
    std::lock_guard<std::mutex> guard(testing_support::planMutex);
    testing_support::temporaryFd = fd;
    return fd;
}

SEAM int fstat(int fd, struct stat* info) {
    using Fstat = int (*)(int, struct stat*);
    static const Fstat real = testing_support::Real<Fstat>("fstat");
    if (ShouldFail(FileCall::kFstat)) return -1;
    return real(fd, info);
}

SEAM ssize_t read(int fd, void* buffer, size_t size) {
    using Read = ssize_t (*)(int, void*, size_t);
    static const Read real = testing_support::Real<Read>("read");
    std::function<void()> action;
    {
        std::lock_guard<std::mutex> guard(testing_support::planMutex);
        action.swap(testing_support::beforeRead);
    }
    if (action) action();
    if (ShouldFail(FileCall::kRead)) return -1;
    return real(fd, buffer, size);
}

SEAM int fsync(int fd) {
    std::function<void()> action;
    {
        std::lock_guard<std::mutex> guard(testing_support::planMutex);
        action.swap(testing_support::beforeFsync);
    }
    if (action) action();
    using Fstat = int (*)(int, struct stat*);
    static const Fstat realFstat = testing_support::Real<Fstat>("fstat");
    struct stat info {};
    const bool folder = realFstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    if (ShouldFail(folder ? FileCall::kFsyncFolder : FileCall::kFsyncFile)) return -1;
    using Fsync = int (*)(int);
    static const Fsync real = testing_support::Real<Fsync>("fsync");
    return real(fd);
}

SEAM int close(int fd) {
    using Close = int (*)(int);
    static const Close real = testing_support::Real<Close>("close");
    bool temporary = false;
    {
        std::lock_guard<std::mutex> guard(testing_support::planMutex);
        temporary = fd >= 0 && fd == testing_support::temporaryFd;
        if (temporary) testing_support::temporaryFd = -1;
    }
    if (!temporary) return real(fd);
    const bool fail = ShouldFail(FileCall::kCloseTemporary);
    const int error = errno;
    const int result = real(fd);
    if (!fail) return result;
    errno = error;
    return -1;
}

SEAM int rename(const char* from, const char* to) {
    using Rename = int (*)(const char*, const char*);
    static const Rename real = testing_support::Real<Rename>("rename");
    if (ShouldFail(FileCall::kRename)) return -1;
    return real(from, to);
}

SEAM int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    using Renameat = int (*)(int, const char*, int, const char*);
    static const Renameat real = testing_support::Real<Renameat>("renameat");
    if (ShouldFail(FileCall::kRename)) return -1;
    return real(fromFolder, from, toFolder, to);
}

SEAM int flock(int fd, int operation) {
    std::function<void()> action;
    {
        std::lock_guard<std::mutex> guard(testing_support::planMutex);
        action.swap(testing_support::beforeFlock);
    }
    if (action) action();
    using Flock = int (*)(int, int);
    static const Flock real = testing_support::Real<Flock>("flock");
    return real(fd, operation);
}
