#include "FsyncHook.h"

#include <mutex>
#include <utility>

#include <dlfcn.h>
#include <unistd.h>

namespace testing_support {
namespace {
std::mutex hookMutex;
std::function<void()> pending;
}  // namespace

void BeforeNextFsync(std::function<void()> action) {
    std::lock_guard<std::mutex> guard(hookMutex);
    pending = std::move(action);
}

}  // namespace testing_support

// Seen by the shared libraries too, whatever the build hides by default.
extern "C" __attribute__((visibility("default"))) int fsync(int fd) {
    std::function<void()> action;
    {
        std::lock_guard<std::mutex> guard(testing_support::hookMutex);
        action.swap(testing_support::pending);
    }
    if (action) action();
    using Fsync = int (*)(int);
    static const Fsync real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}
