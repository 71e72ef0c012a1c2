// SPDX-License-Identifier: MIT
// The timer service under load: the timer thread reports 1,000 running
// timers every pass while four host threads add, start, restart, stop and
// remove timers of their own, and OnTimer itself adds, stops and removes
// timers (including the one it is called for and ones later in the pass).
//
// Checked: no report for a timer after its StopTimer or RemoveTimer returned,
// no pass that misses a running timer, no timer reported twice in a pass.
// Passes are told apart by a sentinel timer, the first in the table, so
// reported first in every pass; the 1,000 steady timers follow it in id order.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>
#include <vector>

#include "IBaseMgrService.h"
#include "ITimerCallback.h"
#include "ITimerService.h"

extern "C" IBaseMgrService* GetBaseMgrService();

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kSteadyTimers = 1000;
constexpr int kHostThreads = 4;
constexpr int kMaxIds = 1 << 16;
constexpr int kMostOnTimerTimers = 40;
constexpr milliseconds kChurnFor(2500);

enum Owner : unsigned char { kNoOwner, kSentinel, kSteady, kHost, kOnTimer };

// Every interval here divides 100 or not; those that do are due in every pass.
bool DueEveryPass(int interval) { return 100 % interval == 0; }

class StressCallback : public ITimerCallback {
public:
    explicit StressCallback(ITimerService* timers)
        : timers_(timers), owner_(kMaxIds), closed_(kMaxIds), steadyLastPass_(kMaxIds, 0) {}
    virtual ~StressCallback() = default;

    int OnTimer(int /*total*/, int id) override {
        ++reports;
        if (id <= 0 || id >= kMaxIds) {
            ++unknownIds;
            return 0;
        }
        if (closed_[id].load()) ++reportsAfterClose;
        switch (owner_[id].load()) {
            case kSentinel:
                ++pass;
                ChurnAtPassStart();
                break;
            case kSteady: CheckSteady(id); break;
            case kHost: {
                std::lock_guard<std::mutex> lock(hostReportsMutex_);
                hostReports_[id].push_back(pass.load());
                break;
            }
            case kOnTimer: ChurnItself(id); break;
            default: ++unknownIds;
        }
        return 0;
    }

    void Own(int id, Owner owner) { owner_[id] = owner; }
    void SetClosed(int id, bool closed) { closed_[id] = closed; }

    // Host side: a run of a timer that is due every pass begins (reports
    // cleared) and ends; every pass wholly inside the run must have reported it.
    void BeginHostRun(int id) {
        std::lock_guard<std::mutex> lock(hostReportsMutex_);
        hostReports_.erase(id);
    }
    // firstPass: the pass index read after StartTimer returned; lastPass: the
    // index read before StopTimer or RemoveTimer was called.
    void EndHostRun(int id, int interval, int firstPass, int lastPass) {
        std::vector<int> seen;
        {
            std::lock_guard<std::mutex> lock(hostReportsMutex_);
            seen.swap(hostReports_[id]);
            hostReports_.erase(id);
        }
        if (!DueEveryPass(interval)) return;
        for (int q = firstPass + 1; q < lastPass; ++q) {
            ++hostPassesChecked;
            if (std::find(seen.begin(), seen.end(), q) == seen.end()) ++lostHostReports;
        }
    }

    // After ClearCallback has returned: the passes of the steady timers. The
    // last pass may have been cut short by the clear, but only at its end.
    void CheckSteadyAtTheEnd(int firstSteady) {
        const int last = pass.load();
        for (int i = 0; i < kSteadyTimers; ++i) {
            const int seen = steadyLastPass_[firstSteady + i];
            if (seen != last && seen != last - 1) ++lostSteadyReports;
            if (i > 0 && seen > steadyLastPass_[firstSteady + i - 1]) ++lostSteadyReports;
        }
    }

    // Removes every timer that OnTimer still owns (after ClearCallback).
    void RemoveOnTimerTimers() {
        for (const OwnTimer& timer : onTimerOwned_) timers_->RemoveTimer(timer.id);
        onTimerOwned_.clear();
    }

    std::atomic<int> pass{0};  // 0 until the sentinel's first report
    std::atomic<long> reports{0};
    std::atomic<long> onTimerOperations{0};
    std::atomic<long> hostPassesChecked{0};
    std::atomic<long> reportsAfterClose{0};
    std::atomic<long> lostSteadyReports{0};
    std::atomic<long> doubleSteadyReports{0};
    std::atomic<long> lostHostReports{0};
    std::atomic<long> failedOperations{0};
    std::atomic<long> unknownIds{0};

private:
    struct OwnTimer {
        int id;
        bool running;
    };

    void CheckSteady(int id) {
        const int now = pass.load();
        if (now == 0) return;  // the callback was set in the middle of a pass
        int& last = steadyLastPass_[id];
        if (last == now) {
            ++doubleSteadyReports;
        } else if (last != now - 1) {
            ++lostSteadyReports;
        }
        last = now;
    }

    // Once a pass, from the first report: stop, restart or remove earlier
    // timers of OnTimer's own (they stand later in this pass), and add new
    // running ones (appended, so reported in this pass too).
    void ChurnAtPassStart() {
        for (auto it = onTimerOwned_.begin(); it != onTimerOwned_.end();) {
            const unsigned choice = random_() % 4;
            if (choice == 0) {
                Expect(timers_->RemoveTimer(it->id) == 0);
                closed_[it->id] = true;
                it = onTimerOwned_.erase(it);
                continue;
            }
            if (choice == 1 && it->running) {
                Expect(timers_->StopTimer(it->id) == 0);
                closed_[it->id] = true;
                it->running = false;
            } else if (choice == 2 && !it->running) {
                closed_[it->id] = false;
                Expect(timers_->StartTimer(it->id) == 0);
                it->running = true;
            }
            ++it;
        }
        for (int k = 0; k < 2 && onTimerOwned_.size() < static_cast<std::size_t>(kMostOnTimerTimers); ++k) {
            const int id = timers_->AddTimer(0, 100);
            ++onTimerOperations;
            if (id <= 0 || id >= kMaxIds) {
                ++failedOperations;
                return;
            }
            owner_[id] = kOnTimer;
            Expect(timers_->StartTimer(id) == 0);
            onTimerOwned_.push_back({id, true});
        }
    }

    // OnTimer on the record the walk stands on: remove or stop it now, or
    // remove the one right behind it (the two added together are adjacent:
    // no host thread can add while a pass holds the table).
    void ChurnItself(int id) {
        auto it = std::find_if(onTimerOwned_.begin(), onTimerOwned_.end(),
                               [id](const OwnTimer& timer) { return timer.id == id; });
        if (it == onTimerOwned_.end()) {
            ++unknownIds;
            return;
        }
        const unsigned choice = random_() % 4;
        if (choice == 0) {
            Expect(timers_->RemoveTimer(id) == 0);
            closed_[id] = true;
            onTimerOwned_.erase(it);
        } else if (choice == 1) {
            Expect(timers_->StopTimer(id) == 0);
            closed_[id] = true;
            it->running = false;
        } else if (choice == 2) {
            auto next = std::find_if(onTimerOwned_.begin(), onTimerOwned_.end(),
                                     [id](const OwnTimer& timer) { return timer.id == id + 1; });
            if (next == onTimerOwned_.end()) return;
            Expect(timers_->RemoveTimer(id + 1) == 0);
            closed_[id + 1] = true;
            onTimerOwned_.erase(next);
        }
    }

    void Expect(bool succeeded) {
        ++onTimerOperations;
        if (!succeeded) ++failedOperations;
    }

    ITimerService* timers_;
    std::vector<std::atomic<unsigned char>> owner_;
    std::vector<std::atomic<bool>> closed_;  // set once StopTimer or RemoveTimer returned
    // The timer thread's own (read by the test after ClearCallback).
    std::vector<int> steadyLastPass_;
    std::vector<OwnTimer> onTimerOwned_;
    std::mt19937 random_{7};
    // Guards hostReports_; taken inside OnTimer, and by host threads never
    // while they call the timer service.
    std::mutex hostReportsMutex_;
    std::unordered_map<int, std::vector<int>> hostReports_;
};

struct HostTimer {
    int id;
    int interval;
    bool running;
    int firstPass;
};

// One host thread: its own timers, changed at random until the deadline.
long ChurnFromHost(ITimerService* timers, StressCallback& callback, unsigned seed, Clock::time_point end) {
    std::mt19937 random(seed);
    std::vector<HostTimer> own;
    long operations = 0;
    auto expect = [&](bool succeeded) {
        ++operations;
        if (!succeeded) ++callback.failedOperations;
    };
    auto close = [&](HostTimer& timer, bool remove) {
        const int lastPass = callback.pass.load();
        expect((remove ? timers->RemoveTimer(timer.id) : timers->StopTimer(timer.id)) == 0);
        callback.SetClosed(timer.id, true);
        callback.EndHostRun(timer.id, timer.interval, timer.firstPass, lastPass);
        timer.running = false;
    };
    const int intervals[] = {50, 100, 100, 300};
    while (Clock::now() < end) {
        if (own.size() < 4 || random() % 4 == 0) {
            const int interval = intervals[random() % 4];
            const int id = timers->AddTimer(0, interval);
            ++operations;
            if (id <= 0 || id >= kMaxIds) {
                ++callback.failedOperations;
                break;
            }
            callback.Own(id, kHost);
            own.push_back({id, interval, false, 0});
        }
        const std::size_t index = random() % own.size();
        HostTimer& timer = own[index];
        // Running timers mostly stay running, so that runs span whole passes.
        const unsigned choice = random() % 16;
        if (!timer.running) {
            if (choice < 4) {
                expect(timers->RemoveTimer(timer.id) == 0);
                expect(timers->StartTimer(timer.id) == -1);  // gone for good
                own.erase(own.begin() + static_cast<long>(index));
            } else {
                callback.BeginHostRun(timer.id);
                callback.SetClosed(timer.id, false);
                expect(timers->StartTimer(timer.id) == 0);
                timer.firstPass = callback.pass.load();
                timer.running = true;
            }
        } else if (choice == 0) {
            close(timer, false);
            expect(timers->StopTimer(timer.id) == -1);
        } else if (choice == 1) {
            close(timer, true);
            expect(timers->RemoveTimer(timer.id) == -1);
            own.erase(own.begin() + static_cast<long>(index));
        } else if (choice < 6) {
            expect(timers->StartTimer(timer.id) == 0);  // a restart: still running throughout
        } else {
            // Refusals change nothing: ids never handed out, and 0.
            expect(timers->StopTimer(kMaxIds + static_cast<int>(random() % 100)) == -1);
            expect(timers->RemoveTimer(0) == -1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    }
    for (HostTimer& timer : own) {
        if (timer.running) close(timer, false);
        expect(timers->RemoveTimer(timer.id) == 0);
    }
    return operations;
}

bool WaitForPass(StressCallback& callback, int target, milliseconds timeout) {
    const Clock::time_point end = Clock::now() + timeout;
    while (callback.pass.load() < target) {
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(milliseconds(5));
    }
    return true;
}

TEST(TimerStress, FourHostThreadsAndOnTimerChangeTheTableWhileAThousandTimersRun) {
    IBaseMgrService* service = GetBaseMgrService();
    ASSERT_NE(service, nullptr);
    ITimerService* timers = service->GetTimerService();
    ASSERT_NE(timers, nullptr);
    auto callback = std::make_unique<StressCallback>(timers);

    const int sentinel = timers->AddTimer(0, 100);
    ASSERT_GT(sentinel, 0);
    callback->Own(sentinel, kSentinel);
    const int firstSteady = sentinel + 1;
    for (int i = 0; i < kSteadyTimers; ++i) {
        const int id = timers->AddTimer(0, 100);
        ASSERT_EQ(id, firstSteady + i);
        callback->Own(id, kSteady);
    }
    // Running before the callback is set: the first full pass reports them all.
    ASSERT_EQ(timers->StartTimer(sentinel), 0);
    for (int i = 0; i < kSteadyTimers; ++i) ASSERT_EQ(timers->StartTimer(firstSteady + i), 0);
    ASSERT_EQ(timers->SetCallback(callback.get()), 0);
    ASSERT_TRUE(WaitForPass(*callback, 1, milliseconds(5000)));

    const Clock::time_point end = Clock::now() + kChurnFor;
    std::vector<std::thread> hosts;
    std::vector<long> hostOperations(kHostThreads, 0);
    for (int t = 0; t < kHostThreads; ++t) {
        hosts.emplace_back(
            [&, t] { hostOperations[t] = ChurnFromHost(timers, *callback, static_cast<unsigned>(100 + t), end); });
    }
    for (std::thread& host : hosts) host.join();
    const int passesDuringChurn = callback->pass.load();
    EXPECT_GE(passesDuringChurn, 10) << "the passes fell far behind the 100 ms schedule";

    ASSERT_EQ(timers->ClearCallback(), 0);
    // From here on OnTimer is never called again.
    callback->CheckSteadyAtTheEnd(firstSteady);
    EXPECT_EQ(callback->reportsAfterClose.load(), 0) << "a stopped or removed timer was reported";
    EXPECT_EQ(callback->lostSteadyReports.load(), 0) << "a pass missed a running timer";
    EXPECT_EQ(callback->doubleSteadyReports.load(), 0);
    EXPECT_EQ(callback->lostHostReports.load(), 0) << "a pass missed a host's running timer";
    EXPECT_EQ(callback->failedOperations.load(), 0);
    EXPECT_EQ(callback->unknownIds.load(), 0);
    EXPECT_GT(callback->hostPassesChecked.load(), 0);

    long hostTotal = 0;
    for (long operations : hostOperations) hostTotal += operations;
    std::printf(
        "timer stress: %d steady timers, %d passes, %ld reports, %d host threads with %ld operations, "
        "%ld operations from OnTimer, %ld host passes checked for a lost report\n",
        kSteadyTimers, callback->pass.load(), callback->reports.load(), kHostThreads, hostTotal,
        callback->onTimerOperations.load(), callback->hostPassesChecked.load());

    callback->RemoveOnTimerTimers();
    for (int i = 0; i < kSteadyTimers; ++i) EXPECT_EQ(timers->RemoveTimer(firstSteady + i), 0);
    EXPECT_EQ(timers->RemoveTimer(sentinel), 0);
    EXPECT_EQ(service->ReleaseTimerService(), 0);
    service->Release();
}

}  // namespace
