/*
 * Keeps one pending action for the next fsync: BeforeNextFsync stores it, replacing an earlier
 * one, and TakeFsyncAction empties the slot under the same mutex, so it is handed out once.
 */
#include "FsyncHook.h"

#include <mutex>
#include <utility>

namespace testing_support {
namespace {
std::mutex hookMutex;
std::function<void()> pending;
}  // namespace

void BeforeNextFsync(std::function<void()> action) {
    std::lock_guard<std::mutex> guard(hookMutex);
    pending = std::move(action);
}

// For the replaced fsync, in FileCallFailure.cpp.
std::function<void()> TakeFsyncAction() {
    std::function<void()> action;
    std::lock_guard<std::mutex> guard(hookMutex);
    action.swap(pending);
    return action;
}

}  // namespace testing_support
