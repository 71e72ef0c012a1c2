// SPDX-License-Identifier: MIT
// The timer service as a host sees it: the built library loaded by path, and
// include/ only. The schedule is checked on the sequence of reports, which
// the pass counter fixes whatever the machine's load; times only as bounds.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "IBaseMgrService.h"
#include "ITimerService.h"
#include "TimerRecorder.h"
#include "LoadedComponent.h"

namespace {

// Intervals 100, 250 and 1000 ms: the first in every pass, the second in
// every fifth, the third in every tenth, each on a pass where the other
// multiples line up; totals grow with the tick.
TEST(TimerHost, ReportsFollowThePassCounterAndTotalsTheTick) {
    LoadedComponent component;
    ASSERT_TRUE(component.Loaded());
    IBaseMgrService* service = component.Get();
    ASSERT_NE(service, nullptr);
    ITimerService* timers = service->GetTimerService();
    ASSERT_NE(timers, nullptr);
    const int every = timers->AddTimer(0, 100);
    const int fifth = timers->AddTimer(0, 250);
    const int tenth = timers->AddTimer(0, 1000);
    ASSERT_EQ(timers->StartTimer(every), 0);
    ASSERT_EQ(timers->StartTimer(fifth), 0);
    ASSERT_EQ(timers->StartTimer(tenth), 0);
    TimerRecorder recorder;  // set last, so every pass it sees has all three running
    ASSERT_EQ(timers->SetCallback(&recorder), 0);

    constexpr int kPasses = 32;
    ASSERT_TRUE(WaitFor([&] { return recorder.CountOf(every) >= kPasses + 1; }, milliseconds(30000)));
    EXPECT_EQ(service->ReleaseTimerService(), 0);
    const std::size_t atRelease = recorder.Reports().size();

    // Group the reports by pass: each pass reports `every` first. A pass the
    // callback joined half-way is dropped.
    std::vector<std::map<int, TimedReport>> passes;
    for (const TimedReport& report : recorder.Reports()) {
        if (report.id == every) passes.emplace_back();
        if (!passes.empty()) {
            EXPECT_EQ(passes.back().count(report.id), 0u) << "reported twice in one pass";
            passes.back()[report.id] = report;
        }
    }
    ASSERT_GE(passes.size(), static_cast<std::size_t>(kPasses));

    std::vector<std::size_t> fifthPasses, tenthPasses;
    for (std::size_t i = 0; i < passes.size(); ++i) {
        if (passes[i].count(fifth)) fifthPasses.push_back(i);
        if (passes[i].count(tenth)) {
            tenthPasses.push_back(i);
            EXPECT_TRUE(passes[i].count(fifth)) << "every multiple of 1000 is one of 500";
        }
    }
    ASSERT_GE(fifthPasses.size(), 6u);
    ASSERT_GE(tenthPasses.size(), 3u);
    for (std::size_t i = 1; i < fifthPasses.size(); ++i) EXPECT_EQ(fifthPasses[i] - fifthPasses[i - 1], 5u);
    for (std::size_t i = 1; i < tenthPasses.size(); ++i) EXPECT_EQ(tenthPasses[i] - tenthPasses[i - 1], 10u);

    // Passes are at least 100 ms apart, so each total grows by at least its
    // share, less one for the tick's resolution.
    auto grew = [&](int id, const std::vector<std::size_t>& at) {
        return passes[at.back()].at(id).total - passes[at.front()].at(id).total;
    };
    std::vector<std::size_t> all(passes.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    EXPECT_GE(grew(every, all), static_cast<int>(all.size()) - 2);
    EXPECT_GE(grew(fifth, fifthPasses), 2 * static_cast<int>(fifthPasses.size() - 1) - 1);
    EXPECT_GE(grew(tenth, tenthPasses), static_cast<int>(tenthPasses.size() - 1) - 1);
    for (std::size_t i = 1; i < passes.size(); ++i) EXPECT_GE(passes[i].at(every).total, passes[i - 1].at(every).total);

    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(recorder.Reports().size(), atRelease) << "released: no pass after the stop";

    ITimerService* fresh = service->GetTimerService();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->AddTimer(0, 100), 1);
    EXPECT_EQ(service->ReleaseTimerService(), 0);
    service->Release();
}

}  // namespace
