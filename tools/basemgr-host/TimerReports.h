// SPDX-License-Identifier: MIT
// The host's timer callback. OnTimer runs on the component's timer thread with
// its locks held, so it only notes the report; the run prints the notes.
#ifndef BASEMGR_HOST_TIMERREPORTS_H
#define BASEMGR_HOST_TIMERREPORTS_H

#include <chrono>
#include <mutex>
#include <vector>

#include "ITimerCallback.h"

struct TimerReport {
    long long elapsedMs;  // since Begin
    int total;
    int id;
};

class TimerReports final : public ITimerCallback {
public:
    // The moment that the elapsed times count from.
    void Begin();
    int OnTimer(int total, int id) override;
    // The reports noted since the last call, oldest first.
    std::vector<TimerReport> Take();

private:
    std::mutex mutex_;  // guards start_ and noted_
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::vector<TimerReport> noted_;
};

#endif
