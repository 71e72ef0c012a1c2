// Repeated hand-out and release: every cycle must give back its thread and
// every descriptor it opened. Counted from /proc, so Linux only.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "IBaseMgrService.h"
#include "ITimerCallback.h"
#include "ITimerService.h"
#include "ProcessCounts.h"

extern "C" IBaseMgrService* GetBaseMgrService();

namespace {

using std::chrono::milliseconds;

constexpr int kTimerCycles = 200;
constexpr int kReportedEvery = 20;  // cycles that also wait for a report

class ReportCounter : public ITimerCallback {
public:
    virtual ~ReportCounter() = default;
    int OnTimer(int /*total*/, int /*id*/) override {
        ++reports;
        return 0;
    }
    std::atomic<int> reports{0};
};

// Each release waits for the thread's 100 ms sleep to end, so this takes
// about 20 s; the reported cycles prove that each new thread really runs.
TEST(Cycles, TwoHundredTimerServiceCyclesGiveBackEveryThreadAndDescriptor) {
    IBaseMgrService* service = GetBaseMgrService();
    ASSERT_NE(service, nullptr);
    const int descriptors = OpenFileDescriptors();
    const int threads = Threads();
    int mostThreads = threads;
    int reportedCycles = 0;
    for (int cycle = 0; cycle < kTimerCycles; ++cycle) {
        ITimerService* timers = service->GetTimerService();
        ASSERT_NE(timers, nullptr) << "cycle " << cycle;
        ReportCounter callback;
        ASSERT_EQ(timers->AddTimer(0, 100), 1) << "a fresh timer object each cycle";
        ASSERT_EQ(timers->StartTimer(1), 0);
        ASSERT_EQ(timers->SetCallback(&callback), 0);
        mostThreads = std::max(mostThreads, Threads());
        if (cycle % kReportedEvery == 0) {
            const auto end = std::chrono::steady_clock::now() + milliseconds(3000);
            while (callback.reports.load() == 0 && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(milliseconds(2));
            if (callback.reports.load() > 0) ++reportedCycles;
        }
        ASSERT_EQ(service->ReleaseTimerService(), 0);
    }
    EXPECT_EQ(reportedCycles, kTimerCycles / kReportedEvery);
    EXPECT_EQ(mostThreads, threads + 1) << "more than one timer thread at a time";
    EXPECT_TRUE(CountsSettleAt(descriptors, threads, milliseconds(2000)));
    EXPECT_EQ(OpenFileDescriptors(), descriptors);
    EXPECT_EQ(Threads(), threads);
    std::printf("timer cycles: %d GetTimerService/ReleaseTimerService, threads %d -> %d, descriptors %d -> %d\n",
                kTimerCycles, threads, Threads(), descriptors, OpenFileDescriptors());
    service->Release();
}

}  // namespace
