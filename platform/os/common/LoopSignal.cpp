#include "os/LoopSignal.h"

namespace os {

bool LoopSignal::Enter() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return false;
    entered_ = true;
    return true;
}

void LoopSignal::Leave() {
    std::lock_guard<std::mutex> lock(mutex_);
    hasLeft_ = true;
    left_.notify_all();
}

void LoopSignal::Close() {
    std::unique_lock<std::mutex> lock(mutex_);
    closed_ = true;
    left_.wait(lock, [this] { return !entered_ || hasLeft_; });
}

}  // namespace os
