// SPDX-License-Identifier: MIT
// A host that ends its process while it still holds the component, its user
// agent and its timer service: the exit must neither hang nor crash, and the
// process ends with the status the host gave. (On Windows the component
// tears nothing down then: the other threads are gone and the loader lock is
// held.)
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <ostream>
#include <thread>

#include "IBaseMgrService.h"
#include "IBaseMgrSettings.h"
#include "ITimerCallback.h"
#include "ITimerService.h"
#include "LoadedComponent.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The component's grace for a thread inside OnTimer, and what the exit may
// take beyond it; the rest of the bound is the child's own start.
constexpr long kGraceMs = 5000;
constexpr long kExitAllowanceMs = 1000;
constexpr long kChildStartAllowanceMs = 3000;

// Reports to the host; once given a lock of the host's, it waits for it;
// once told to, it ends the process itself, from the timer thread.
class HostLockedCallback : public ITimerCallback {
public:
    virtual ~HostLockedCallback() = default;
    int OnTimer(int /*total*/, int /*id*/) override {
        if (exitInside.load()) std::exit(7);
        std::mutex* lock = hostLock.load();
        if (lock != nullptr) {
            waiting = true;
            std::lock_guard<std::mutex> wait(*lock);
        }
        called = true;
        return 0;
    }
    std::atomic<std::mutex*> hostLock{nullptr};
    std::atomic<bool> waiting{false};
    std::atomic<bool> called{false};
    std::atomic<bool> exitInside{false};
};

struct ExitCase {
    const char* name;
    bool startUserAgent;
    bool runTimer;
    bool onTimerWaitsForTheExitingThread;
    bool changeLanguage;   // builds the error-text object after the load
    bool exitFromOnTimer;  // the timer thread calls exit(7) inside OnTimer; the main thread waits
};

// Shown by name in test listings.
void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }

class HostExitDeathTest : public ::testing::TestWithParam<ExitCase> {};

// Everything the case asks for, then exit(7) from the main thread.
[[noreturn]] void HoldAndExit(const ExitCase& c) {
    // Never unloaded by the host (a static LoadedComponent would dlclose it
    // from the exit's own cleanup, which is an unload, not an exit).
    static LoadedComponent* const component = new LoadedComponent();
    IBaseMgrService* service = component->Get();
    if (service == nullptr) std::exit(2);
    if (c.changeLanguage) service->GetSettings()->SetLanguage(2);
    if (c.startUserAgent) service->StartUA();  // whether it starts depends on the machine's ports
    ITimerService* timers = service->GetTimerService();
    if (timers == nullptr) std::exit(3);
    static std::mutex hostLock;
    static HostLockedCallback callback;
    if (c.runTimer) {
        timers->StartTimer(timers->AddTimer(0, 100));
        timers->SetCallback(&callback);
        // Taken after the timer calls, never around them: no lock order to invert.
        if (c.onTimerWaitsForTheExitingThread) {
            hostLock.lock();
            callback.hostLock = &hostLock;
        }
        const std::atomic<bool>& reached = c.onTimerWaitsForTheExitingThread ? callback.waiting : callback.called;
        const Clock::time_point end = Clock::now() + milliseconds(5000);
        while (!reached.load() && Clock::now() < end) std::this_thread::sleep_for(milliseconds(2));
        if (!reached.load()) std::exit(4);
        // The flag is set just before the lock call; the exit begins once the
        // thread sits in its wait. Under Wine, an exit that overlapped the
        // threads library's first contended lock crashed in the heap under
        // that library's calls (about 1 run in 40), the component on neither
        // stack.
        if (c.onTimerWaitsForTheExitingThread) std::this_thread::sleep_for(milliseconds(500));
        if (c.exitFromOnTimer) {
            callback.exitInside = true;
            std::this_thread::sleep_for(milliseconds(20000));
            std::exit(5);  // the timer thread's exit never came, or never ended the process
        }
    }
    std::exit(7);
}

TEST_P(HostExitDeathTest, ProcessEndsInTimeWithTheHostsStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const ExitCase& c = GetParam();
    const Clock::time_point begin = Clock::now();
    EXPECT_EXIT(HoldAndExit(c), ::testing::ExitedWithCode(7), "");
    const long tookMs = static_cast<long>(std::chrono::duration_cast<milliseconds>(Clock::now() - begin).count());
    EXPECT_LT(tookMs, kGraceMs + kExitAllowanceMs + kChildStartAllowanceMs);
}

INSTANTIATE_TEST_SUITE_P(States, HostExitDeathTest,
                         ::testing::Values(ExitCase{"ServiceHeld", true, false, false, false, false},
                                           ExitCase{"TimerRunningAndUserAgentStarted", true, true, false, false, false},
                                           ExitCase{"OnTimerWaitsForALockTheExitingThreadHolds", false, true, true,
                                                    false, false},
                                           ExitCase{"ErrorTextBuiltAfterTheLoad", false, false, false, true, false},
                                           ExitCase{"ExitFromInsideOnTimer", true, true, false, false, true}),
                         [](const ::testing::TestParamInfo<ExitCase>& param) { return param.param.name; });

}  // namespace
