// SPDX-License-Identifier: MIT
// The kill path: an OnTimer that does not return within the grace after the
// stop request (5000 ms; shortened here, the path is the same). Once ReleaseTimerService has returned, the old
// callback is never called again, even when the blocked call comes back
// later (where the thread cannot be terminated), and the process goes on
// healthy: a new timer service, the service object and its lock all work.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "BaseMgrServiceImpl.h"
#include "IBaseMgrService.h"
#include "ITimerService.h"
#include "TimerRecorder.h"
#include "TimerThread.h"
#include "os/Thread.h"

extern "C" IBaseMgrService* GetBaseMgrService();

namespace {

class TimerKillTest : public ::testing::Test {
protected:
    // Short bounds: the blocked call outlasts any grace, and the path past it
    // is the same.
    static constexpr TimerWaits kWaits{500, 100};
    static constexpr milliseconds kGrace{kWaits.stopGraceMs};

    // The first OnTimer call runs block; the host releases the service while
    // it blocks, then calls unblock.
    void ExpectKilledAfterTheGrace(const std::function<void()>& block, const std::function<void()>& unblock) {
        IBaseMgrService* service = GetBaseMgrService();
        static_cast<CBaseMgrServiceImpl*>(service)->UseTimerWaits(kWaits);
        ITimerService* timers = service->GetTimerService();
        ASSERT_NE(timers, nullptr);
        // behind would be next in the same pass.
        const auto [blocker, behind] = StartTwoTimers(timers);
        ASSERT_GT(behind, 0);

        TimerRecorder recorder;
        FirstCall call;
        RunInFirstCall(recorder, blocker, call, block);
        ASSERT_EQ(timers->SetCallback(&recorder), 0);
        ASSERT_TRUE(WaitFor([&] { return call.entered.load(); }, milliseconds(5000)));

        const Clock::time_point begin = Clock::now();
        EXPECT_EQ(service->ReleaseTimerService(), 0);
        EXPECT_GE(Since(begin), kGrace - milliseconds(100)) << "the grace period was not waited";
        EXPECT_FALSE(call.left) << "the blocked call was waited for, not killed";
        const std::size_t reportsAtRelease = recorder.Reports().size();
        EXPECT_EQ(reportsAtRelease, 1u);

        // POSIX lets the thread go, so the call comes back now; Windows
        // terminated it, so it never does and is not waited for. Either way
        // nothing more is called.
        unblock();
        if (!os::Thread::CanTerminate()) WaitFor([&] { return call.left.load(); }, milliseconds(10000));
        std::this_thread::sleep_for(milliseconds(300));
        EXPECT_EQ(recorder.Reports().size(), reportsAtRelease);
        EXPECT_EQ(recorder.CountOf(behind), 0);

        // The real grace again: a healthy thread ends well within it.
        static_cast<CBaseMgrServiceImpl*>(service)->UseTimerWaits(TimerWaits());
        TimerRecorder next;
        ITimerService* fresh = service->GetTimerService();
        ASSERT_NE(fresh, nullptr);
        const int id = fresh->AddTimer(0, 100);
        EXPECT_EQ(id, 1);
        ASSERT_EQ(fresh->StartTimer(id), 0);
        ASSERT_EQ(fresh->SetCallback(&next), 0);
        EXPECT_TRUE(WaitFor([&] { return next.CountOf(id) >= 2; }, milliseconds(5000)));
        const Clock::time_point releaseBegin = Clock::now();
        EXPECT_EQ(service->ReleaseTimerService(), 0);
        EXPECT_LT(Since(releaseBegin), milliseconds(4900));

        IBaseMgrService* again = GetBaseMgrService();
        EXPECT_EQ(again, service);
        again->Release();
        service->Release();
    }
};

// Asleep until the test lets it go, however long that is after the grace.
TEST_F(TimerKillTest, AnOnTimerBlockedInASleepIsEndedAfterTheGrace) {
    std::atomic<bool> wake{false};
    ExpectKilledAfterTheGrace(
        [&] {
            for (int slept = 0; !wake.load() && slept < 900; ++slept) {
                std::this_thread::sleep_for(milliseconds(10));
            }
        },
        [&] { wake = true; });
}

// A busy loop has no cancellation point; only letting the thread go (POSIX)
// or terminating it (Windows) ends its hold on the service.
TEST_F(TimerKillTest, AnOnTimerThatSpinsIsEndedAfterTheGrace) {
    std::atomic<bool> stopSpinning{false};
    ExpectKilledAfterTheGrace(
        [&] {
            while (!stopSpinning.load(std::memory_order_relaxed)) {
            }
        },
        [&] { stopSpinning = true; });
}

}  // namespace
