// Unloading the component while the host still holds it: the service object
// and a timer thread that the host never released. A thread left running in
// the unmapped library would crash the process at its next instruction there.
//
// POSIX stops the thread and waits for it to end. Windows unloads under the
// loader lock, where waiting for a thread to end deadlocks: the thread is
// ended without a wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <thread>

#include "ITimerCallback.h"
#include "ITimerService.h"
#include "IBaseMgrSettings.h"
#include "LoadedComponent.h"
#include "ProcessCounts.h"
#include "ReportCounter.h"
#include "Settings.h"
#include "SipStack.h"
#include "os/BoundSocket.h"
#include "os/ModuleLifetime.h"
#include "os/Sockets.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kMarkerPort = 6321;
constexpr int kDefaultSipPort = 5060;

// Counts reports and, when asked, holds the first one until released.
class FirstReportBlocker : public ReportCounter {
public:
    int OnTimer(int total, int id) override {
        ReportCounter::OnTimer(total, id);
        if (blockFirst.load() && reports.load() == 1) {
            blocking = true;
            while (!release.load()) std::this_thread::sleep_for(milliseconds(1));
            cameBack = true;
        }
        return 0;
    }
    std::atomic<bool> blockFirst{false};
    std::atomic<bool> blocking{false};
    std::atomic<bool> release{false};
    std::atomic<bool> cameBack{false};
};

long MillisecondsSince(Clock::time_point begin) {
    return static_cast<long>(std::chrono::duration_cast<milliseconds>(Clock::now() - begin).count());
}

// Loads the component, starts a timer reported every pass with the callback,
// marks the system settings, and unloads with two references held and the
// timer service never released. Returns how long the unload took.
long UnloadWithTheTimerRunning(FirstReportBlocker& callback, int threadsBefore) {
    LoadedComponent component;
    EXPECT_TRUE(component.Loaded());
    IBaseMgrService* service = component.Get();
    if (service == nullptr) return -1;
    service->AddRef();
    service->GetSettings()->SetSIPLocalPort(kMarkerPort);
    ITimerService* timers = service->GetTimerService();
    EXPECT_NE(timers, nullptr);
    if (timers == nullptr) return -1;
    const int id = timers->AddTimer(0, 100);
    EXPECT_EQ(timers->StartTimer(id), 0);
    EXPECT_EQ(timers->SetCallback(&callback), 0);
    EXPECT_GE(Threads(), threadsBefore + 1) << "the timer thread runs";
    EXPECT_TRUE(CountsSettleAt(INT_MAX, threadsBefore + 1, milliseconds(2000))) << "more threads than the timer's";
    const Clock::time_point deadline = Clock::now() + milliseconds(5000);
    while (callback.reports.load() < 2 && !callback.blocking.load() && Clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(5));
    EXPECT_TRUE(callback.reports.load() >= 2 || callback.blocking.load());

    const Clock::time_point begin = Clock::now();
    component.Unload();
    return MillisecondsSince(begin);
}

TEST(Unload, StopsATimerThreadThatTheHostNeverReleased) {
    CSettings::Instance();  // the system settings stay loaded with the test
    StartAndJoinAThread();
    const int threadsBefore = Threads();
    FirstReportBlocker callback;
    const long unloadMs = UnloadWithTheTimerRunning(callback, threadsBefore);
    ASSERT_GE(unloadMs, 0);
    // POSIX waits out the pass's 100 ms sleep; Windows does not wait at all.
    EXPECT_LT(unloadMs, 2000) << "the unload waited for the thread's grace period";
    EXPECT_EQ(CSettings::Instance()->GetSystemSIPPort(0), kDefaultSipPort)
        << "the service object held twice was not destroyed";

    const int reportsAtUnload = callback.reports.load();
    EXPECT_TRUE(CountsSettleAt(INT_MAX, threadsBefore, milliseconds(3000))) << "the timer thread still runs";
    std::this_thread::sleep_for(milliseconds(400));  // four passes' time
    EXPECT_EQ(callback.reports.load(), reportsAtUnload) << "reported after the unload returned";
}

// Everything a host can hold at once: references, a started user agent (its
// SIP port bound, the stack's and the pump's threads running) and the timer.
TEST(Unload, StopsAStartedUserAgentAndTheTimerWithReferencesHeld) {
    os::SocketStartup(0x0202);  // for the test's own probe sockets
    int basePort = -1;
    {
        os::BoundSocket probe;
        ASSERT_TRUE(probe.Bind(os::Transport::kUdp, 0));
        basePort = probe.LocalPort();
    }
    StartAndJoinAThread();
    const int threadsBefore = Threads();
    FirstReportBlocker callback;
    int port = -1;
    long unloadMs = -1;
    {
        LoadedComponent component;
        IBaseMgrService* service = component.Get();
        ASSERT_NE(service, nullptr);
        service->AddRef();
        ASSERT_EQ(service->GetSettings()->SetSIPLocalPort(basePort), 0);
        ASSERT_EQ(service->StartUA(), 0);
        port = sipx_get_sip_port();
        ASSERT_GT(port, 0);
        ITimerService* timers = service->GetTimerService();
        ASSERT_NE(timers, nullptr);
        ASSERT_EQ(timers->StartTimer(timers->AddTimer(0, 100)), 0);
        ASSERT_EQ(timers->SetCallback(&callback), 0);
        EXPECT_GE(Threads(), threadsBefore + 3) << "the stack's, the pump's and the timer's threads";

        const Clock::time_point begin = Clock::now();
        component.Unload();
        unloadMs = MillisecondsSince(begin);
    }
    EXPECT_LT(unloadMs, 3000);
    EXPECT_EQ(sipx_get_sip_port(), -1) << "the user agent was not stopped";
    {
        os::BoundSocket probe;
        EXPECT_TRUE(probe.Bind(os::Transport::kUdp, port)) << "the SIP port is still bound";
    }
    EXPECT_TRUE(CountsSettleAt(INT_MAX, threadsBefore, milliseconds(3000))) << "a thread still runs";
    const int reportsAtUnload = callback.reports.load();
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(callback.reports.load(), reportsAtUnload);
    os::SocketCleanup();
}

// OnTimer blocks past the 5000 ms grace that ReleaseTimerService allows.
// POSIX cannot let the thread go at unload (it would return into unmapped
// code, and a library being closed cannot be pinned), so the unload waits
// until OnTimer returns. Windows ends the thread at once under the loader
// lock. Either way the process goes on, and nothing is reported afterwards.
TEST(Unload, ATimerThreadBlockedInOnTimerNeverRunsIntoUnmappedCode) {
    constexpr long kBlockedFor = 5500;
    CSettings::Instance();
    FirstReportBlocker callback;
    callback.blockFirst = true;
    std::atomic<bool> unloaded{false};
    std::atomic<long> releasedAfter{-1};
    const Clock::time_point begin = Clock::now();
    std::thread releaser([&] {
        while (!unloaded.load() && MillisecondsSince(begin) < kBlockedFor)
            std::this_thread::sleep_for(milliseconds(2));
        releasedAfter = MillisecondsSince(begin);
        callback.release = true;
    });
    StartAndJoinAThread();
    const int threadsBefore = Threads();  // the releaser's included
    const long unloadMs = UnloadWithTheTimerRunning(callback, threadsBefore);
    const long unloadReturnedAt = MillisecondsSince(begin);
    unloaded = true;
    releaser.join();
    ASSERT_GE(unloadMs, 0);
    EXPECT_TRUE(callback.blocking.load());
    if (os::UnloadMayWaitForThreads()) {
        EXPECT_GE(releasedAfter.load(), kBlockedFor);
        EXPECT_GE(unloadReturnedAt, releasedAfter.load()) << "the unload returned before OnTimer did";
        EXPECT_TRUE(callback.cameBack.load());
    } else {
        EXPECT_LT(unloadMs, 1000) << "waited under the loader lock";
        std::this_thread::sleep_for(milliseconds(200));
        EXPECT_FALSE(callback.cameBack.load()) << "the thread was not ended";
    }
    EXPECT_EQ(CSettings::Instance()->GetSystemSIPPort(0), kDefaultSipPort);
    EXPECT_TRUE(CountsSettleAt(INT_MAX, threadsBefore, milliseconds(3000))) << "the timer thread still runs";
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(callback.reports.load(), 1);
}

}  // namespace
