// SPDX-License-Identifier: MIT
// The timer thread on the real clock: the singleton, its hand-out through the
// service object, and how ReleaseTimerService and the callback operations
// meet a pass under way. Bounds are generous; the order of events is what is
// checked.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "AllocationFailure.h"
#include "IBaseMgrService.h"
#include "ITimerService.h"
#include "TimerRecorder.h"
#include "TimerThread.h"

extern "C" IBaseMgrService* GetBaseMgrService();

namespace {

TEST(TimerThread, TheSingletonIsOneRunningObjectUntilDestroyed) {
    CTimerThread* timer = CTimerThread::instance();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(CTimerThread::instance(), timer);
    EXPECT_TRUE(timer->IsRunning());
    EXPECT_EQ(timer->StartThread(), 0) << "already running";
    EXPECT_EQ(timer->AddTimer(0, 100), 1);
    EXPECT_EQ(timer->AddTimer(0, 100), 2);

    CTimerThread::destroy();
    CTimerThread::destroy();  // none left: nothing happens

    CTimerThread* fresh = CTimerThread::instance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->IsRunning());
    EXPECT_EQ(fresh->AddTimer(0, 100), 1) << "a fresh object starts its ids again";
    CTimerThread::destroy();
}

// Every allocation of the hand-out fails in turn: the result is null (and the
// next call tries again), or an object whose thread did not start but whose
// table works.
TEST(TimerThread, NoMemoryForTheTimerObjectOrItsThread) {
    IBaseMgrService* service = GetBaseMgrService();
    ASSERT_NE(service, nullptr);
    for (std::size_t n = 0;; ++n) {
        SCOPED_TRACE(n);
        ITimerService* timers = nullptr;
        {
            testing_support::AllocationFailureGuard failOne(n);
            timers = service->GetTimerService();
        }
        if (testing_support::FailedAllocations() == 0) {
            ASSERT_NE(timers, nullptr);
            EXPECT_TRUE(CTimerThread::instance()->IsRunning());
            EXPECT_EQ(service->ReleaseTimerService(), 0);
            break;
        }
        if (timers == nullptr) continue;
        EXPECT_FALSE(CTimerThread::instance()->IsRunning());
        EXPECT_EQ(service->GetTimerService(), timers);
        EXPECT_FALSE(CTimerThread::instance()->IsRunning()) << "never started again";
        EXPECT_EQ(timers->AddTimer(0, 100), 1);
        EXPECT_EQ(service->ReleaseTimerService(), 0);
    }
    service->Release();
}

TEST(TimerThread, TheTimerServiceOutlivesTheServiceObjectThatHandedItOut) {
    IBaseMgrService* first = GetBaseMgrService();
    EXPECT_EQ(first->ReleaseTimerService(), 0) << "nothing to release";
    ITimerService* timers = first->GetTimerService();
    ASSERT_NE(timers, nullptr);
    EXPECT_EQ(first->GetTimerService(), timers);
    TimerRecorder recorder;
    const int id = timers->AddTimer(0, 100);
    ASSERT_EQ(timers->StartTimer(id), 0);
    ASSERT_EQ(timers->SetCallback(&recorder), 0);
    first->Release();  // destroys the service object

    const int before = recorder.CountOf(id);
    EXPECT_TRUE(WaitFor([&] { return recorder.CountOf(id) > before + 1; }, milliseconds(5000))) << "the thread goes on";

    IBaseMgrService* second = GetBaseMgrService();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetTimerService(), timers) << "the same object, not a new one";
    EXPECT_EQ(timers->AddTimer(0, 100), id + 1) << "the same table";
    EXPECT_EQ(second->ReleaseTimerService(), 0);
    const int atRelease = recorder.CountOf(id);
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(recorder.CountOf(id), atRelease) << "released: the thread has ended";

    ITimerService* fresh = second->GetTimerService();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->AddTimer(0, 100), 1);
    EXPECT_EQ(second->ReleaseTimerService(), 0);
    second->Release();
}

// The stop request lands while OnTimer of the first timer runs: the pass
// finishes (the second timer is still reported), one sleep follows, and the
// thread ends without another pass.
TEST(TimerThread, ReleaseEndsTheThreadAfterTheCurrentPassAndOneSleep) {
    IBaseMgrService* service = GetBaseMgrService();
    ITimerService* timers = service->GetTimerService();
    ASSERT_NE(timers, nullptr);
    const auto [first, second] = StartTwoTimers(timers);
    ASSERT_GT(second, 0);

    std::atomic<bool> releasing{false};
    TimerRecorder recorder;
    FirstCall call;
    RunInFirstCall(recorder, first, call, [&] {
        WaitFor([&] { return releasing.load(); }, milliseconds(10000));
        std::this_thread::sleep_for(milliseconds(200));  // the stop request comes meanwhile
    });
    ASSERT_EQ(timers->SetCallback(&recorder), 0);
    ASSERT_TRUE(WaitFor([&] { return call.entered.load(); }, milliseconds(5000)));

    const Clock::time_point begin = Clock::now();
    releasing = true;
    EXPECT_EQ(service->ReleaseTimerService(), 0);
    const Clock::time_point returned = Clock::now();
    EXPECT_LT(returned - begin, milliseconds(4900)) << "ended by the request, not killed";

    std::this_thread::sleep_for(milliseconds(300));
    const std::vector<TimedReport> reports = recorder.Reports();
    ASSERT_EQ(reports.size(), 2u) << "the pass under way finished, and no other began";
    EXPECT_EQ(reports[0].id, first);
    EXPECT_EQ(reports[1].id, second);
    EXPECT_GE(returned - reports[1].at, milliseconds(95)) << "one sleep after the pass";
    service->Release();
}

// On the timer thread itself, ReleaseTimerService neither waits 5000 ms for
// its own thread nor kills it: OnTimer runs to its end, nothing more is
// reported, and the thread ends.
TEST(TimerThread, ReleaseFromInsideOnTimerNeitherWaitsNorKillsTheThread) {
    IBaseMgrService* service = GetBaseMgrService();
    ITimerService* timers = service->GetTimerService();
    ASSERT_NE(timers, nullptr);
    const auto [first, second] = StartTwoTimers(timers);
    ASSERT_GT(second, 0);

    int result = -2;
    milliseconds took{0};
    TimerRecorder recorder;
    FirstCall call;
    RunInFirstCall(recorder, first, call, [&] {
        const Clock::time_point begin = Clock::now();
        result = service->ReleaseTimerService();
        took = Since(begin);
    });
    ASSERT_EQ(timers->SetCallback(&recorder), 0);
    ASSERT_TRUE(WaitFor([&] { return call.left.load(); }, milliseconds(10000))) << "OnTimer did not run to its end";
    EXPECT_EQ(result, 0);
    EXPECT_LT(took, milliseconds(1000));

    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(recorder.CountOf(first), 1);
    EXPECT_EQ(recorder.CountOf(second), 0) << "nothing reported through a released service";

    ITimerService* fresh = service->GetTimerService();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->AddTimer(0, 100), 1);
    EXPECT_EQ(service->ReleaseTimerService(), 0);
    service->Release();
}

// SetCallback and ClearCallback wait for an OnTimer call in progress; once
// they return, the callback they replaced or cleared is never called again.
TEST(TimerThread, AReplacedOrClearedCallbackIsNeverCalledAgain) {
    struct SlowCallback : ITimerCallback {
        virtual ~SlowCallback() = default;
        std::atomic<bool> inside{false};
        std::atomic<int> calls{0};
        int OnTimer(int, int) override {
            inside = true;
            std::this_thread::sleep_for(milliseconds(150));
            ++calls;
            inside = false;
            return 0;
        }
    } replaced, cleared;

    CTimerThread* timers = CTimerThread::instance();
    ASSERT_NE(timers, nullptr);
    ASSERT_EQ(timers->StartTimer(timers->AddTimer(0, 100)), 0);
    ASSERT_EQ(timers->SetCallback(&replaced), 0);

    ASSERT_TRUE(WaitFor([&] { return replaced.inside.load(); }, milliseconds(5000)));
    EXPECT_EQ(timers->SetCallback(&cleared), 0);
    EXPECT_FALSE(replaced.inside) << "SetCallback returned during the call";
    const int replacedCalls = replaced.calls;

    ASSERT_TRUE(WaitFor([&] { return cleared.inside.load(); }, milliseconds(5000)));
    EXPECT_EQ(timers->ClearCallback(), 0);
    EXPECT_FALSE(cleared.inside) << "ClearCallback returned during the call";
    const int clearedCalls = cleared.calls;

    std::this_thread::sleep_for(milliseconds(400));
    EXPECT_EQ(replaced.calls, replacedCalls);
    EXPECT_EQ(cleared.calls, clearedCalls);
    CTimerThread::destroy();
}

}  // namespace
