// SPDX-License-Identifier: MIT
// Helpers for tests on the real timer thread: a callback that records every
// report with the time it came, and a bounded wait.
#ifndef TESTS_TIMERRECORDER_H
#define TESTS_TIMERRECORDER_H

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "ITimerCallback.h"

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct TimedReport {
    int total;
    int id;
    Clock::time_point at;
};

class TimerRecorder : public ITimerCallback {
public:
    virtual ~TimerRecorder() = default;

    // Runs inside OnTimer after the report is recorded; set it before the
    // recorder is registered.
    std::function<void(int id)> action;

    // When set, nothing is recorded before the first report of this id: a
    // callback registered in the middle of a pass gets that pass's later
    // timers first. Set it before the recorder is registered.
    int recordFrom = 0;

    int OnTimer(int total, int id) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (recordFrom != 0 && reports_.empty() && id != recordFrom) return 0;
            reports_.push_back({total, id, Clock::now()});
        }
        if (action) action(id);
        return 0;
    }

    std::vector<TimedReport> Reports() {
        std::lock_guard<std::mutex> lock(mutex_);
        return reports_;
    }

    int CountOf(int id) {
        std::lock_guard<std::mutex> lock(mutex_);
        int count = 0;
        for (const TimedReport& report : reports_) count += report.id == id ? 1 : 0;
        return count;
    }

private:
    std::mutex mutex_;
    std::vector<TimedReport> reports_;
};

// Two 100 ms timers added and started on timers (the service or the thread
// object): the first is reported before the second in every pass. Both ids
// are -1 when either could not be added or started.
struct TwoTimers {
    int first = -1;
    int second = -1;
};

template <typename Timers>
TwoTimers StartTwoTimers(Timers* timers) {
    const TwoTimers two{timers->AddTimer(0, 100), timers->AddTimer(0, 100)};
    if (timers->StartTimer(two.first) != 0 || timers->StartTimer(two.second) != 0) return {};
    return two;
}

// The first OnTimer call for one timer, for the tests that stop the thread
// while it is under way: entered once it began, left once `during` returned.
struct FirstCall {
    std::atomic<bool> entered{false};
    std::atomic<bool> left{false};
};

// Sets recorder's action: the first report of id runs during, inside OnTimer.
// The recorder keeps the reports from that one on.
inline void RunInFirstCall(TimerRecorder& recorder, int id, FirstCall& call, std::function<void()> during) {
    recorder.recordFrom = id;
    recorder.action = [&recorder, id, &call, during = std::move(during)](int reported) {
        if (reported != id || recorder.CountOf(id) != 1) return;
        call.entered = true;
        during();
        call.left = true;
    };
}

// Polls until condition holds; false when it still does not after timeout.
inline bool WaitFor(const std::function<bool()>& condition, milliseconds timeout) {
    const Clock::time_point end = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(milliseconds(1));
    }
    return true;
}

inline milliseconds Since(Clock::time_point begin) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - begin);
}

#endif
