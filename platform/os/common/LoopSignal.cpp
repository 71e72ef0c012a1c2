// SPDX-License-Identifier: MIT
#include "os/LoopSignal.h"

#include <chrono>

#include "os/Tick.h"

namespace os {

bool LoopSignal::Enter() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return false;
    entered_ = true;
    return true;
}

void LoopSignal::Leave() {
    bool park = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hasLeft_ = true;
        // Read under the lock that sets hasLeft_, so a RequestPark arriving after this no longer
        // parks the thread.
        park = parkRequested_;
    }
    left_.notify_all();
    if (!park) return;
    for (;;) SleepMs(100);
}

void LoopSignal::RequestStop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopRequested_ = true;
}

void LoopSignal::RequestPark() {
    std::lock_guard<std::mutex> lock(mutex_);
    parkRequested_ = true;
    stopRequested_ = true;
}

bool LoopSignal::StopRequested() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopRequested_;
}

void LoopSignal::Close() {
    std::unique_lock<std::mutex> lock(mutex_);
    closed_ = true;
    left_.wait(lock, [this] { return Outside(); });
}

bool LoopSignal::Close(std::uint32_t milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    closed_ = true;
    // False when the time runs out; closed_ stays set even then, so a later Enter still fails.
    return left_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return Outside(); });
}

}  // namespace os
