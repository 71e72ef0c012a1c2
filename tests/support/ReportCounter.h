// SPDX-License-Identifier: MIT
// A timer callback that counts its reports, and a bounded wait for the first.
#ifndef TESTS_SUPPORT_REPORTCOUNTER_H
#define TESTS_SUPPORT_REPORTCOUNTER_H

#include <atomic>
#include <chrono>
#include <thread>

#include "ITimerCallback.h"

class ReportCounter : public ITimerCallback {
public:
    virtual ~ReportCounter() = default;
    int OnTimer(int /*total*/, int /*id*/) override {
        ++reports;
        return 0;
    }
    std::atomic<int> reports{0};
};

// True once the counter has a report; false when timeout passed first.
inline bool Reported(ReportCounter& counter, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (counter.reports.load() == 0) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

#endif
