// SPDX-License-Identifier: MIT
#include "TimerReports.h"

void TimerReports::Begin() {
    std::lock_guard<std::mutex> lock(mutex_);
    start_ = std::chrono::steady_clock::now();
}

int TimerReports::OnTimer(int total, int id) {
    try {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto elapsed = std::chrono::steady_clock::now() - start_;
        noted_.push_back({std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), total, id});
    } catch (...) {
        // Out of memory: this report is lost; nothing may escape to the timer thread.
    }
    return 0;
}

std::vector<TimerReport> TimerReports::Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<TimerReport> taken;
    taken.swap(noted_);
    return taken;
}
