// SPDX-License-Identifier: MIT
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
#include <initializer_list>
#include <ostream>
#include <thread>
#include <vector>

#include "ITimerCallback.h"
#include "ITimerService.h"
#include "IBaseMgrSettings.h"
#include "LoadedComponent.h"
#include "ProcessCounts.h"
#include "ReportCounter.h"
#include "Settings.h"
#include "SipStack.h"
#include "os/BoundSocket.h"
#include "os/Module.h"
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

// Each thread's failure record lives in the system's per-thread storage. A
// thread that failed and outlives the unload, and one that ends only after
// it, must find nothing of the library registered for their end: a
// destructor left behind (as thread_local registers one, or mingw-w64's
// emulated TLS keeps in the DLL) would run in the unmapped library.
TEST(Unload, ThreadsThatFailedACallOutliveTheUnloadAndEnd) {
    std::atomic<bool> unloaded{false};
    std::atomic<int> failed{0};
    std::atomic<int> wrongReads{0};
    const void* codeOfTheLibrary = nullptr;
    std::vector<std::thread> threads;
    {
        LoadedComponent component;
        IBaseMgrService* service = component.Get();
        ASSERT_NE(service, nullptr);
        codeOfTheLibrary = *reinterpret_cast<const void* const*>(service);  // its table of virtual functions
        IBaseMgrSettings* settings = service->GetSettings();
        ASSERT_NE(settings, nullptr);
        auto failAndWait = [&](bool waitForTheUnload) {
            char text[256];
            if (settings->SetSIPLocalPort(0) != -1 ||
                service->GetLastFailure(text, sizeof text) != kBaseMgrSettingRefused)
                ++wrongReads;
            ++failed;
            while (waitForTheUnload && !unloaded.load()) std::this_thread::sleep_for(milliseconds(1));
        };
        std::thread endsBefore(failAndWait, false);
        endsBefore.join();
        for (int k = 0; k < 3; ++k) threads.emplace_back(failAndWait, true);
        const Clock::time_point deadline = Clock::now() + milliseconds(10000);
        while (failed.load() < 4 && Clock::now() < deadline) std::this_thread::sleep_for(milliseconds(1));
        ASSERT_EQ(failed.load(), 4);
        char text[256];
        EXPECT_EQ(service->GetLastFailure(text, sizeof text), kBaseMgrNoFailure) << "this thread never failed";
        service->Release();
        component.Unload();
    }
    EXPECT_EQ(os::ModuleFolderOf(codeOfTheLibrary), "") << "the component is still mapped: the test shows nothing";
    unloaded = true;
    for (std::thread& thread : threads) thread.join();
    std::thread([] {}).join();  // a thread that starts and ends after the unload
    EXPECT_EQ(wrongReads.load(), 0);

    // Loaded again: a fresh record for every thread.
    LoadedComponent again;
    IBaseMgrService* service = again.Get();
    ASSERT_NE(service, nullptr);
    std::thread([service] {
        char text[256];
        EXPECT_EQ(service->GetLastFailure(text, sizeof text), kBaseMgrNoFailure);
        EXPECT_EQ(service->GetSettings()->SetRTPLocalPortBase(0), -1);
        EXPECT_EQ(service->GetLastFailure(text, sizeof text), kBaseMgrSettingRefused);
    }).join();
    service->Release();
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

// Starts a timer reported every pass on service with callback, and waits
// until the callback has released the timer service from inside OnTimer.
template <typename Callback>
void StartAndWaitForTheRelease(IBaseMgrService* service, Callback& callback) {
    callback.service = service;
    ITimerService* timers = service->GetTimerService();
    ASSERT_NE(timers, nullptr);
    ASSERT_EQ(timers->StartTimer(timers->AddTimer(0, 100)), 0);
    ASSERT_EQ(timers->SetCallback(&callback), 0);
    const Clock::time_point deadline = Clock::now() + milliseconds(5000);
    while (!callback.released.load() && Clock::now() < deadline) std::this_thread::sleep_for(milliseconds(1));
    ASSERT_TRUE(callback.released.load());
}

// A host that released the timer service from inside OnTimer (its thread then
// ends by itself once OnTimer returns) and unloads early later: the unload
// still destroys the service object it holds, and the next load is fresh.
TEST(Unload, DestroysTheHeldObjectAfterAReleaseFromInsideOnTimer) {
    CSettings::Instance();  // the system settings stay loaded with the test
    struct ReleasingCallback : ReportCounter {
        IBaseMgrService* service = nullptr;
        int OnTimer(int total, int id) override {
            ReportCounter::OnTimer(total, id);
            if (reports.load() == 1) released = service->ReleaseTimerService() == 0;
            return 0;
        }
        std::atomic<bool> released{false};
    } callback;
    {
        LoadedComponent component;
        IBaseMgrService* service = component.Get();
        ASSERT_NE(service, nullptr);
        service->AddRef();
        ASSERT_EQ(service->GetSettings()->SetSIPLocalPort(kMarkerPort), 0);
        StartAndWaitForTheRelease(service, callback);
        if (HasFatalFailure()) return;
        component.Unload();
    }
    EXPECT_EQ(CSettings::Instance()->GetSystemSIPPort(0), kDefaultSipPort)
        << "the unload did not destroy the service object held twice";
    EXPECT_EQ(callback.reports.load(), 1) << "reported after the release";

    LoadedComponent again;
    IBaseMgrService* service = again.Get();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->GetSettings()->GetSIPLocalPort(), kDefaultSipPort) << "not a fresh object";
    service->Release();
    again.Unload();
}

// Releases the timer service from inside its first OnTimer, then stays there
// until told to return: the thread is let go with its OnTimer still running.
struct ReleaseThenKeepRunning : ReportCounter {
    int OnTimer(int total, int id) override {
        ReportCounter::OnTimer(total, id);
        if (reports.load() != 1) return 0;
        released = service->ReleaseTimerService() == 0;
        const Clock::time_point cap = Clock::now() + milliseconds(10000);
        while (!mayReturn.load() && Clock::now() < cap) std::this_thread::sleep_for(milliseconds(1));
        returnedAt = Clock::now();
        cameBack = true;
        return 0;
    }
    // Lets OnTimer return returnAfter from now, from another thread. Returns once
    // that thread runs: on Windows a thread that has not started by the time
    // the unload holds the loader lock would wait for the unload.
    std::thread ReturnLater() {
        std::atomic<bool> running{false};
        std::thread later([this, &running] {
            running = true;
            std::this_thread::sleep_for(returnAfter);
            mayReturn = true;
        });
        while (!running.load()) std::this_thread::sleep_for(milliseconds(1));
        return later;
    }
    IBaseMgrService* service = nullptr;
    milliseconds returnAfter{300};
    std::atomic<bool> released{false};
    std::atomic<bool> mayReturn{false};
    std::atomic<bool> cameBack{false};
    Clock::time_point returnedAt{};
};

// Unloads while the let-go threads are still inside OnTimer, and says whether
// the unload waited for each (a thread would otherwise return into unmapped
// code).
void UnloadWhileOnTimerRuns(LoadedComponent& component, std::initializer_list<ReleaseThenKeepRunning*> callbacks) {
    std::vector<std::thread> later;
    for (ReleaseThenKeepRunning* callback : callbacks) {
        ASSERT_FALSE(callback->cameBack.load());
        later.push_back(callback->ReturnLater());
    }
    component.Unload();
    const Clock::time_point unloadReturnedAt = Clock::now();
    for (std::thread& each : later) each.join();
    for (ReleaseThenKeepRunning* callback : callbacks) {
        EXPECT_TRUE(callback->cameBack.load()) << "the unload returned while OnTimer still ran";
        EXPECT_GE(unloadReturnedAt, callback->returnedAt);
    }
}

TEST(Unload, WaitsForALetGoThreadStillInsideOnTimer) {
    CSettings::Instance();
    StartAndJoinAThread();
    const int threadsBefore = Threads();
    ReleaseThenKeepRunning callback;
    {
        LoadedComponent component;
        IBaseMgrService* service = component.Get();
        ASSERT_NE(service, nullptr);
        service->AddRef();
        StartAndWaitForTheRelease(service, callback);
        UnloadWhileOnTimerRuns(component, {&callback});
    }
    EXPECT_TRUE(CountsSettleAt(INT_MAX, threadsBefore, milliseconds(3000))) << "the timer thread still runs";
    EXPECT_EQ(callback.reports.load(), 1) << "reported after the release";
}

// A new timer service obtained and released while the thread let go from the
// last one is still inside OnTimer: that release leaves the thread alone
// (it is still running), and the unload that follows still waits for it.
TEST(Unload, ALetGoThreadOutlastsTheNextReleaseAndIsWaitedFor) {
    CSettings::Instance();
    StartAndJoinAThread();
    const int threadsBefore = Threads();
    ReleaseThenKeepRunning callback;
    ReportCounter second;
    {
        LoadedComponent component;
        IBaseMgrService* service = component.Get();
        ASSERT_NE(service, nullptr);
        StartAndWaitForTheRelease(service, callback);
        ITimerService* timers = service->GetTimerService();
        ASSERT_NE(timers, nullptr);
        ASSERT_EQ(timers->StartTimer(timers->AddTimer(0, 100)), 0);
        ASSERT_EQ(timers->SetCallback(&second), 0);
        EXPECT_TRUE(Reported(second, milliseconds(3000)));
        EXPECT_EQ(service->ReleaseTimerService(), 0);
        service->Release();
        UnloadWhileOnTimerRuns(component, {&callback});
    }
    EXPECT_TRUE(CountsSettleAt(INT_MAX, threadsBefore, milliseconds(3000))) << "a timer thread still runs";
    const int secondReports = second.reports.load();
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(second.reports.load(), secondReports) << "reported after the release";
    EXPECT_EQ(callback.reports.load(), 1);
}

// Two timer services in turn, each released from inside its OnTimer, both
// threads still there at the unload: it waits for each of them, the one let
// go first returning last.
TEST(Unload, WaitsForEveryLetGoThread) {
    CSettings::Instance();
    StartAndJoinAThread();
    const int threadsBefore = Threads();
    ReleaseThenKeepRunning first;
    first.returnAfter = milliseconds(900);
    ReleaseThenKeepRunning second;
    {
        LoadedComponent component;
        IBaseMgrService* service = component.Get();
        ASSERT_NE(service, nullptr);
        StartAndWaitForTheRelease(service, first);
        StartAndWaitForTheRelease(service, second);
        UnloadWhileOnTimerRuns(component, {&first, &second});
    }
    EXPECT_TRUE(CountsSettleAt(INT_MAX, threadsBefore, milliseconds(3000))) << "a timer thread still runs";
    EXPECT_EQ(first.reports.load(), 1);
    EXPECT_EQ(second.reports.load(), 1);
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
// until OnTimer returns. Windows gives the thread the grace under the loader
// lock, then ends it. Either way the process goes on, and nothing is reported
// afterwards.
TEST(Unload, ATimerThreadBlockedInOnTimerNeverRunsIntoUnmappedCode) {
    // Windows gives the thread the 5000 ms grace, then ends it: the call is
    // released only after that.
    const long kBlockedFor = (os::CurrentUnloadKind() == os::UnloadKind::Unload) ? 5500 : 9000;
    CSettings::Instance();
    FirstReportBlocker callback;
    callback.blockFirst = true;
    std::atomic<bool> unloaded{false};
    std::atomic<long> releasedAfter{-1};
    const Clock::time_point begin = Clock::now();
    std::thread releaser([&] {
        while (!unloaded.load() && MillisecondsSince(begin) < kBlockedFor) std::this_thread::sleep_for(milliseconds(2));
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
    if (os::CurrentUnloadKind() == os::UnloadKind::Unload) {
        EXPECT_GE(releasedAfter.load(), kBlockedFor);
        EXPECT_GE(unloadReturnedAt, releasedAfter.load()) << "the unload returned before OnTimer did";
        EXPECT_TRUE(callback.cameBack.load());
    } else {
        EXPECT_GE(unloadMs, 4500) << "the thread was not given its grace";
        EXPECT_LT(unloadMs, 7000) << "waited under the loader lock beyond the grace";
        std::this_thread::sleep_for(milliseconds(200));
        EXPECT_FALSE(callback.cameBack.load()) << "the thread was not ended";
    }
    EXPECT_EQ(CSettings::Instance()->GetSystemSIPPort(0), kDefaultSipPort);
    EXPECT_TRUE(CountsSettleAt(INT_MAX, threadsBefore, milliseconds(3000))) << "the timer thread still runs";
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(callback.reports.load(), 1);
}

// OnTimer keeps using the service object while the library is unloaded: the
// timer thread is stopped before the service object goes, so the call never
// reads freed memory (the AddressSanitizer build would say so).
TEST(Unload, AnOnTimerUsingTheServiceNeverSeesItFreed) {
    CSettings::Instance();
    class UsingTheService : public ITimerCallback {
    public:
        virtual ~UsingTheService() = default;
        int OnTimer(int /*total*/, int /*id*/) override {
            inside = true;
            const Clock::time_point end = Clock::now() + milliseconds(200);
            while (Clock::now() < end) ports += service->GetSettings()->GetSIPLocalPort() == kMarkerPort ? 1 : 0;
            ++reports;
            return 0;
        }
        IBaseMgrService* service = nullptr;
        std::atomic<bool> inside{false};
        std::atomic<long> ports{0};
        std::atomic<int> reports{0};
    } callback;
    LoadedComponent component;
    callback.service = component.Get();
    ASSERT_NE(callback.service, nullptr);
    callback.service->GetSettings()->SetSIPLocalPort(kMarkerPort);
    ITimerService* timers = callback.service->GetTimerService();
    ASSERT_NE(timers, nullptr);
    ASSERT_EQ(timers->StartTimer(timers->AddTimer(0, 100)), 0);
    ASSERT_EQ(timers->SetCallback(&callback), 0);
    const Clock::time_point deadline = Clock::now() + milliseconds(5000);
    while (!callback.inside.load() && Clock::now() < deadline) std::this_thread::sleep_for(milliseconds(1));
    ASSERT_TRUE(callback.inside.load());

    component.Unload();  // most likely while a call is under way
    const int reportsAtUnload = callback.reports.load();
    EXPECT_GT(callback.ports.load(), 0);
    EXPECT_EQ(CSettings::Instance()->GetSystemSIPPort(0), kDefaultSipPort);
    std::this_thread::sleep_for(milliseconds(400));
    EXPECT_EQ(callback.reports.load(), reportsAtUnload) << "reported after the unload returned";
}

// Unload, then load again, in each state a host may leave the component in:
// the new load gives a fresh object (settings at their defaults), whose user
// agent starts and whose timer service is new (ids from 1) and reports.
enum class HeldState { kReferences, kUserAgentStarted, kTimerRunning, kOnTimerBlocked };

struct ReloadCase {
    const char* name;
    HeldState state;
};

// Shown by name in test listings.
void PrintTo(const ReloadCase& c, std::ostream* out) { *out << c.name; }

class UnloadReload : public ::testing::TestWithParam<ReloadCase> {};

TEST_P(UnloadReload, TheNextLoadGivesAFreshWorkingObject) {
    os::SocketStartup(0x0202);
    int basePort = -1;
    {
        os::BoundSocket probe;
        ASSERT_TRUE(probe.Bind(os::Transport::kUdp, 0));
        basePort = probe.LocalPort();
    }
    const HeldState state = GetParam().state;
    FirstReportBlocker held;
    held.blockFirst = state == HeldState::kOnTimerBlocked;
    std::atomic<bool> unloaded{false};
    // POSIX waits at unload until the blocked call returns; Windows ends the
    // thread after its grace, and the release then finds nothing.
    std::thread releaser([&] {
        const Clock::time_point begin = Clock::now();
        while (!unloaded.load() && MillisecondsSince(begin) < 8000) std::this_thread::sleep_for(milliseconds(2));
        held.release = true;
    });
    {
        LoadedComponent component;
        IBaseMgrService* service = component.Get();
        ASSERT_NE(service, nullptr);
        service->AddRef();
        ASSERT_EQ(service->GetSettings()->SetSIPLocalPort(basePort), 0);
        if (state == HeldState::kUserAgentStarted) {
            ASSERT_EQ(service->StartUA(), 0);
        }
        if (state == HeldState::kTimerRunning || state == HeldState::kOnTimerBlocked) {
            ITimerService* timers = service->GetTimerService();
            ASSERT_NE(timers, nullptr);
            ASSERT_EQ(timers->StartTimer(timers->AddTimer(0, 100)), 0);
            ASSERT_EQ(timers->SetCallback(&held), 0);
            const Clock::time_point deadline = Clock::now() + milliseconds(5000);
            while (held.reports.load() == 0 && Clock::now() < deadline) std::this_thread::sleep_for(milliseconds(2));
            ASSERT_GT(held.reports.load(), 0);
        }
        if (state == HeldState::kOnTimerBlocked) {
            // Released 300 ms into the unload on POSIX, which waits for it.
            std::thread([&] {
                std::this_thread::sleep_for(milliseconds(300));
                if (os::CurrentUnloadKind() == os::UnloadKind::Unload) held.release = true;
            }).detach();
        }
        component.Unload();
    }
    unloaded = true;
    releaser.join();
    const int heldReports = held.reports.load();

    LoadedComponent again;
    IBaseMgrService* service = again.Get();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->GetSettings()->GetSIPLocalPort(), kDefaultSipPort) << "not a fresh object";
    ASSERT_EQ(service->GetSettings()->SetSIPLocalPort(basePort), 0);
    EXPECT_EQ(service->StartUA(), 0) << "the user agent did not start afresh";
    EXPECT_GT(sipx_get_sip_port(), 0);
    EXPECT_EQ(service->StopUA(), 0);
    ITimerService* timers = service->GetTimerService();
    ASSERT_NE(timers, nullptr);
    const int id = timers->AddTimer(0, 100);
    EXPECT_EQ(id, 1) << "not a fresh timer service";
    ASSERT_EQ(timers->StartTimer(id), 0);
    ReportCounter fresh;
    ASSERT_EQ(timers->SetCallback(&fresh), 0);
    const Clock::time_point deadline = Clock::now() + milliseconds(5000);
    while (fresh.reports.load() < 2 && Clock::now() < deadline) std::this_thread::sleep_for(milliseconds(5));
    EXPECT_GE(fresh.reports.load(), 2);
    EXPECT_EQ(service->ReleaseTimerService(), 0);
    service->Release();
    again.Unload();
    EXPECT_EQ(held.reports.load(), heldReports) << "the first load's callback was called after its unload";
    os::SocketCleanup();
}

INSTANTIATE_TEST_SUITE_P(States, UnloadReload,
                         ::testing::Values(ReloadCase{"ReferencesHeld", HeldState::kReferences},
                                           ReloadCase{"UserAgentStarted", HeldState::kUserAgentStarted},
                                           ReloadCase{"TimerRunning", HeldState::kTimerRunning},
                                           ReloadCase{"OnTimerBlocked", HeldState::kOnTimerBlocked}),
                         [](const ::testing::TestParamInfo<ReloadCase>& param) { return param.param.name; });

}  // namespace
