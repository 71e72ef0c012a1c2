// SPDX-License-Identifier: MIT
#include "FileCallFailure.h"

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

// One planned failure: the first skip calls go through, the next times calls fail with error, and
// a plan whose times is 0 does nothing.
struct Planned {
    int error = 0;
    int skip = 0;
    int times = 0;
};

// Sized by the last enumerator: a call added to SystemCall after kRename must take its place here,
// or it would index past the end of plans.
constexpr std::size_t kCalls = static_cast<std::size_t>(SystemCall::kRename) + 1;

// Guards the plans, the pending actions and lastCreationFlags, since the replaced calls may come
// from several threads.
std::mutex planMutex;
std::array<Planned, kCalls> plans;
std::function<void()> beforeRead;
std::function<void()> beforeFlock;
std::function<void()> beforeFsync;
std::function<void()> afterOpen;
int lastCreationFlags = 0;

template <typename Function>
Function Real(const char* name) {
    // RTLD_NEXT looks past this definition to the next one in the search order; a call by plain
    // name would reach the replacement itself and recurse without end.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Takes the pending action, if any, out of its slot.
std::function<void()> Take(std::function<void()>& slot) {
    // The action leaves its slot under the lock, but the caller runs it after the lock is
    // released. So it may make file calls or plan new ones without deadlock, and a nested call
    // does not run it again.
    std::lock_guard<std::mutex> guard(planMutex);
    std::function<void()> action;
    action.swap(slot);
    return action;
}

}  // namespace

// Says whether the call is to fail (with errno set).
bool ShouldFail(SystemCall call) {
    std::lock_guard<std::mutex> guard(planMutex);
    Planned& plan = plans[static_cast<std::size_t>(call)];
    if (plan.times == 0) return false;
    // With skip 1 and times 2, the first call goes through, the second and third fail, and the
    // fourth finds times at 0 and goes through.
    if (plan.skip > 0) {
        --plan.skip;
        return false;
    }
    --plan.times;
    errno = plan.error;
    return true;
}

void FailFileCall(SystemCall call, int error, int skip, int times) {
    std::lock_guard<std::mutex> guard(planMutex);
    // Replaces the whole earlier plan for this call, with whatever was left of its skip and times.
    plans[static_cast<std::size_t>(call)] = Planned{error, skip, times};
}

void ClearFileCallFailures() {
    std::lock_guard<std::mutex> guard(planMutex);
    plans = {};
    beforeRead = nullptr;
    beforeFlock = nullptr;
    beforeFsync = nullptr;
    afterOpen = nullptr;
}

int FlagsOfLastTemporaryCreation() {
    std::lock_guard<std::mutex> guard(planMutex);
    return lastCreationFlags;
}

void BeforeNextRead(std::function<void()> action) {
    std::lock_guard<std::mutex> guard(planMutex);
    beforeRead = std::move(action);
}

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

using testing_support::ShouldFail;
using testing_support::SystemCall;
using testing_support::Take;

// Seen by the shared libraries too, whatever the build hides by default.
#define SEAM extern "C" __attribute__((visibility("default")))

SEAM int openat(int folder, const char* name, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        // A mode_t narrower than int arrives promoted to int, so it is read as int and cast back.
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    using Openat = int (*)(int, const char*, int, ...);
    static const Openat real = testing_support::Real<Openat>("openat");
    // Both flags together mark an exclusive creation, which leaves the afterOpen action pending.
    // An open with O_CREAT alone goes on below and can run that action.
    if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) {
        {
            std::lock_guard<std::mutex> guard(testing_support::planMutex);
            testing_support::lastCreationFlags = flags;
        }
        return real(folder, name, flags, mode);
    }
    const int fd = real(folder, name, flags, mode);
    if (std::function<void()> action = Take(testing_support::afterOpen)) {
        const int error = errno;  // the open's, not the action's
        action();
        errno = error;
    }
    return fd;
}

SEAM ssize_t read(int fd, void* buffer, size_t size) {
    using Read = ssize_t (*)(int, void*, size_t);
    static const Read real = testing_support::Real<Read>("read");
    if (std::function<void()> action = Take(testing_support::beforeRead)) action();
    return real(fd, buffer, size);
}

SEAM int fsync(int fd) {
    // The action comes before the check, so a failure it plans can hit this same fsync; it runs
    // even when the flush is then failed.
    if (std::function<void()> action = Take(testing_support::beforeFsync)) action();
    if (ShouldFail(SystemCall::kFsync)) return -1;
    using Fsync = int (*)(int);
    static const Fsync real = testing_support::Real<Fsync>("fsync");
    return real(fd);
}

SEAM int rename(const char* from, const char* to) {
    using Rename = int (*)(const char*, const char*);
    static const Rename real = testing_support::Real<Rename>("rename");
    // rename and renameat draw on one plan, so a call to either uses up its skip or times.
    if (ShouldFail(SystemCall::kRename)) return -1;
    return real(from, to);
}

SEAM int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    using Renameat = int (*)(int, const char*, int, const char*);
    static const Renameat real = testing_support::Real<Renameat>("renameat");
    if (ShouldFail(SystemCall::kRename)) return -1;
    return real(fromFolder, from, toFolder, to);
}

SEAM int flock(int fd, int operation) {
    if (std::function<void()> action = Take(testing_support::beforeFlock)) action();
    using Flock = int (*)(int, int);
    static const Flock real = testing_support::Real<Flock>("flock");
    return real(fd, operation);
}
