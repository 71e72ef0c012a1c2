// SPDX-License-Identifier: MIT
// Repeated hand-out and release: every cycle must give back its thread and
// every descriptor it opened. Counted from /proc, so Linux only.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <thread>

#include "IBaseMgrService.h"
#include "ITimerCallback.h"
#include "ITimerService.h"
#include "IBaseMgrSettings.h"
#include "ProcessCounts.h"
#include "ReportCounter.h"
#include "SipStack.h"
#include "os/BoundSocket.h"

extern "C" IBaseMgrService* GetBaseMgrService();

namespace {

using std::chrono::milliseconds;

constexpr int kTimerCycles = 200;
constexpr int kReportedEvery = 20;  // cycles that also wait for a report
constexpr int kUserAgentCycles = 100;

// Each release waits for the thread's 100 ms sleep to end, so this takes
// about 20 s; the reported cycles prove that each new thread really runs.
TEST(Cycles, TwoHundredTimerServiceCyclesGiveBackEveryThreadAndDescriptor) {
    IBaseMgrService* service = GetBaseMgrService();
    ASSERT_NE(service, nullptr);
    const int descriptors = OpenFileDescriptors();
    StartAndJoinAThread();
    const int threads = Threads();
    int reportedCycles = 0;
    for (int cycle = 0; cycle < kTimerCycles; ++cycle) {
        ITimerService* timers = service->GetTimerService();
        ASSERT_NE(timers, nullptr) << "cycle " << cycle;
        ReportCounter callback;
        ASSERT_EQ(timers->AddTimer(0, 100), 1) << "a fresh timer object each cycle";
        ASSERT_EQ(timers->StartTimer(1), 0);
        ASSERT_EQ(timers->SetCallback(&callback), 0);
        // The thread of the cycle before is gone (it may stay listed a moment).
        ASSERT_TRUE(CountsSettleAt(INT_MAX, threads + 1, milliseconds(2000))) << "cycle " << cycle;
        if (cycle % kReportedEvery == 0) {
            if (Reported(callback, milliseconds(3000))) ++reportedCycles;
        }
        ASSERT_EQ(service->ReleaseTimerService(), 0);
    }
    EXPECT_EQ(reportedCycles, kTimerCycles / kReportedEvery);
    EXPECT_TRUE(CountsSettleAt(descriptors, threads, milliseconds(2000)));
    EXPECT_EQ(OpenFileDescriptors(), descriptors);
    EXPECT_EQ(Threads(), threads);
    std::printf("timer cycles: %d GetTimerService/ReleaseTimerService, threads %d -> %d, descriptors %d -> %d\n",
                kTimerCycles, threads, Threads(), descriptors, OpenFileDescriptors());
    service->Release();
}

// Each start binds the SIP port and starts the stack's and the pump's
// threads, and loads the component loader; each stop gives all of it back.
TEST(Cycles, HundredUserAgentCyclesGiveBackEveryThreadAndDescriptor) {
    IBaseMgrService* service = GetBaseMgrService();
    ASSERT_NE(service, nullptr);
    int basePort = -1;
    {
        os::BoundSocket probe;
        ASSERT_TRUE(probe.Bind(os::Transport::kUdp, 0));
        basePort = probe.LocalPort();
    }
    ASSERT_EQ(service->GetSettings()->SetSIPLocalPort(basePort), 0);
    const int descriptors = OpenFileDescriptors();
    StartAndJoinAThread();
    const int threads = Threads();
    int mostThreads = threads;
    int mostDescriptors = descriptors;
    for (int cycle = 0; cycle < kUserAgentCycles; ++cycle) {
        ASSERT_EQ(service->StartUA(), 0) << "cycle " << cycle;
        const int port = sipx_get_sip_port();
        EXPECT_GT(port, 0);
        {
            os::BoundSocket taken;
            EXPECT_FALSE(taken.Bind(os::Transport::kUdp, port)) << "the SIP port is not held";
        }
        mostThreads = std::max(mostThreads, Threads());
        mostDescriptors = std::max(mostDescriptors, OpenFileDescriptors());
        ASSERT_EQ(service->StopUA(), 0);
        EXPECT_EQ(sipx_get_sip_port(), -1);
    }
    EXPECT_TRUE(CountsSettleAt(descriptors, threads, milliseconds(2000)));
    EXPECT_EQ(OpenFileDescriptors(), descriptors);
    EXPECT_EQ(Threads(), threads);
    std::printf(
        "user agent cycles: %d StartUA/StopUA, threads %d (at most %d) -> %d, "
        "descriptors %d (at most %d) -> %d\n",
        kUserAgentCycles, threads, mostThreads, Threads(), descriptors, mostDescriptors, OpenFileDescriptors());
    service->Release();
}

}  // namespace
