// SPDX-License-Identifier: MIT
#include "os/TimedCriticalSection.h"

#include <chrono>

namespace os {

bool TimedCriticalSection::EnterHeld(std::thread::id self) {
    if (depth_ != 0 && owner_ != self) return false;
    owner_ = self;
    ++depth_;
    return true;
}

void TimedCriticalSection::Enter() {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(mutex_);
    released_.wait(lock, [&] { return EnterHeld(self); });
}

bool TimedCriticalSection::EnterWithin(std::uint32_t milliseconds) {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(mutex_);
    return released_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return EnterHeld(self); });
}

void TimedCriticalSection::Leave() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (--depth_ != 0) return;
        owner_ = std::thread::id();
    }
    // Every waiter looks: one whose bound ran out at the same moment must not
    // take the only wake-up.
    released_.notify_all();
}

}  // namespace os
