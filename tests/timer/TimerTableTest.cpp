// SPDX-License-Identifier: MIT
// The timer table with a tick count the test sets: ids, refusals, exact
// totals, the report schedule, the callback, and changes made from OnTimer
// during a pass. The test drives each pass itself.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <ostream>
#include <thread>
#include <vector>

#include "AllocationFailure.h"
#include "FakeTick.h"
#include "ITimerCallback.h"
#include "TimerTable.h"
#include "TraceRecorder.h"

namespace {

struct Report {
    int total;
    int id;
    bool operator==(const Report& other) const { return total == other.total && id == other.id; }
};

std::ostream& operator<<(std::ostream& out, const Report& report) {
    return out << "{total " << report.total << ", id " << report.id << "}";
}

class RecordingCallback : public ITimerCallback {
public:
    virtual ~RecordingCallback() = default;
    int OnTimer(int total, int id) override {
        reports.push_back({total, id});
        if (action) action(id);
        return 0;
    }
    std::vector<Report> reports;
    std::function<void(int id)> action;  // run inside OnTimer
};

constexpr std::uint32_t kStartTick = 1000000;

class TimerTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake_tick::Set(kStartTick);
        ASSERT_EQ(table.SetCallback(&callback), 0);
    }

    // A running timer; returns its id.
    int Running(int count, int interval) {
        const int id = table.AddTimer(count, interval);
        EXPECT_EQ(table.StartTimer(id), 0);
        return id;
    }

    // What one pass reports. Counter 0 is a multiple of every interval.
    std::vector<Report> Pass(TimerTable::PassCounter counter = 0) {
        callback.reports.clear();
        table.RunPass(counter);
        return callback.reports;
    }

    TimerTable table{&fake_tick::Now};
    RecordingCallback callback;
};

TEST_F(TimerTableTest, IdsCountUpFromOneAndAreNeverReused) {
    EXPECT_EQ(table.AddTimer(0, 100), 1);
    EXPECT_EQ(table.AddTimer(0, 100), 2);
    EXPECT_EQ(table.RemoveTimer(1), 0);
    EXPECT_EQ(table.AddTimer(0, 100), 3);
}

TEST_F(TimerTableTest, UnknownIdsAreRefusedAndChangeNothing) {
    const int kept = Running(0, 100);
    const int removed = table.AddTimer(0, 100);
    ASSERT_EQ(table.RemoveTimer(removed), 0);
    const int stopped = table.AddTimer(0, 100);
    for (int id : {0, -1, INT_MIN, 99, removed}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(table.StartTimer(id), -1);
        EXPECT_EQ(table.StopTimer(id), -1);
        EXPECT_EQ(table.RemoveTimer(id), -1);
    }
    EXPECT_EQ(table.StopTimer(stopped), -1) << "a timer never started cannot be stopped";
    EXPECT_EQ(Pass(), (std::vector<Report>{{0, kept}}));
}

TEST_F(TimerTableTest, IntervalsOfZeroOrLessAreRefusedWithoutUsingAnId) {
    for (int interval : {0, -1, -1000, INT_MIN}) {
        SCOPED_TRACE(interval);
        EXPECT_EQ(table.AddTimer(0, interval), -1);
    }
    EXPECT_EQ(table.AddTimer(0, 1), 1);
}

TEST_F(TimerTableTest, NoMemoryForARecordIsRefusedWithoutUsingAnId) {
    {
        testing_support::AllocationFailureGuard failAll(0, true);
        EXPECT_EQ(table.AddTimer(0, 100), -1);
    }
    EXPECT_EQ(Running(0, 100), 1);
    EXPECT_EQ(Pass(), (std::vector<Report>{{0, 1}}));
}

// Each row: a timer added with count and interval and started; after each
// step its total, read from a pass, and what StopTimer folded into its count.
TEST_F(TimerTableTest, TotalsFollowTheTickInWholePeriods) {
    const int id = Running(0, 1000);
    fake_tick::Advance(2999);
    EXPECT_EQ(Pass(), (std::vector<Report>{{2, id}}));
    ASSERT_EQ(table.StopTimer(id), 0);
    EXPECT_EQ(table.StopTimer(id), -1) << "a second stop changes nothing";
    ASSERT_EQ(table.StartTimer(id), 0);
    EXPECT_EQ(Pass(), (std::vector<Report>{{2, id}})) << "2999 ms on 1000 adds 2; the part period is lost";
    fake_tick::Advance(2999);
    ASSERT_EQ(table.StopTimer(id), 0);
    ASSERT_EQ(table.StartTimer(id), 0);
    EXPECT_EQ(Pass(), (std::vector<Report>{{4, id}}));
}

TEST_F(TimerTableTest, TheStartCountShowsUntilTheFirstWholePeriod) {
    const int id = Running(5, 1000);
    fake_tick::Advance(999);
    EXPECT_EQ(Pass(), (std::vector<Report>{{5, id}}));
    fake_tick::Advance(1);
    EXPECT_EQ(Pass(), (std::vector<Report>{{6, id}}));
}

TEST_F(TimerTableTest, ARestartDropsTheRunSoFar) {
    const int id = Running(1, 100);
    fake_tick::Advance(350);
    EXPECT_EQ(Pass(), (std::vector<Report>{{4, id}}));
    ASSERT_EQ(table.StartTimer(id), 0);
    EXPECT_EQ(Pass(), (std::vector<Report>{{1, id}}));
    fake_tick::Advance(100);
    EXPECT_EQ(Pass(), (std::vector<Report>{{2, id}}));
}

TEST_F(TimerTableTest, ARunAcrossTheWrapOfTheTickIsMeasuredRight) {
    fake_tick::Set(0xFFFFFF00u);  // 256 ms before the wrap
    const int id = Running(0, 1000);
    fake_tick::Advance(3000);
    EXPECT_EQ(Pass(), (std::vector<Report>{{3, id}}));
    ASSERT_EQ(table.StopTimer(id), 0);
    ASSERT_EQ(table.StartTimer(id), 0);
    EXPECT_EQ(Pass(), (std::vector<Report>{{3, id}}));
}

TEST_F(TimerTableTest, OnlyRunningTimersAreReported) {
    table.AddTimer(0, 100);  // never started
    const int stopped = Running(0, 100);
    ASSERT_EQ(table.StopTimer(stopped), 0);
    const int removed = Running(0, 100);
    ASSERT_EQ(table.RemoveTimer(removed), 0);
    const int running = Running(0, 100);
    EXPECT_EQ(Pass(), (std::vector<Report>{{0, running}}));
}

// Intervals 100, 250 and 1000 running from the start, passes 100 ms apart:
// the 100 ms timer in every pass, the 250 ms one in passes 1, 6, 11, ..., the
// 1000 ms one in passes 1, 11, 21, ...; totals from the tick.
TEST_F(TimerTableTest, EachTimerIsReportedWhenThePassCounterIsAMultipleOfItsInterval) {
    const int every = Running(0, 100);
    const int quarter = Running(0, 250);
    const int second = Running(0, 1000);
    std::vector<int> passesOfQuarter, passesOfSecond;
    for (int pass = 1; pass <= 25; ++pass) {
        const std::vector<Report> reports = Pass(static_cast<TimerTable::PassCounter>(pass - 1) * 100);
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports[0], (Report{pass - 1, every})) << "pass " << pass;
        for (const Report& report : reports) {
            if (report.id == quarter) {
                passesOfQuarter.push_back(pass);
                EXPECT_EQ(report.total, (pass - 1) * 100 / 250);
            }
            if (report.id == second) {
                passesOfSecond.push_back(pass);
                EXPECT_EQ(report.total, (pass - 1) / 10);
            }
        }
        fake_tick::Advance(100);
    }
    EXPECT_EQ(passesOfQuarter, (std::vector<int>{1, 6, 11, 16, 21}));
    EXPECT_EQ(passesOfSecond, (std::vector<int>{1, 11, 21}));
}

// Past 2^31 and 2^32 ms of passes the counter still steps through the
// multiples of every interval.
TEST_F(TimerTableTest, ThePassCounterNeverWrapsAwayFromTheMultiples) {
    const int every = Running(0, 100);
    const int second = Running(0, 1000);
    const struct {
        TimerTable::PassCounter counter;
        std::vector<int> reported;
    } rows[] = {
        {2147483600u, {every}},                                  // last multiple of 100 below 2^31
        {2147483700u, {every}},                                  // first above 2^31
        {2147484000u, {every, second}}, {4294967300u, {every}},  // above 2^32
        {4295000000u, {every, second}}, {1000000000000000000u, {every, second}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.counter);
        std::vector<int> ids;
        for (const Report& report : Pass(row.counter)) ids.push_back(report.id);
        EXPECT_EQ(ids, row.reported);
    }
}

// A timer started after the pass read its tick (here by OnTimer, 50 ms
// later) has run no whole period, not nearly 2^32 ms; one started 50 ms
// before the pass reports its count.
TEST_F(TimerTableTest, ARunThatBeganAfterThePassTickHasNoWholePeriod) {
    const int first = Running(0, 100);
    const int startedBefore = table.AddTimer(3, 1000);
    const int startedDuring = table.AddTimer(7, 1000);
    ASSERT_EQ(table.StartTimer(startedBefore), 0);
    fake_tick::Advance(50);
    callback.action = [&](int id) {
        if (id != first) return;
        fake_tick::Advance(50);
        EXPECT_EQ(table.StartTimer(startedDuring), 0);
    };
    EXPECT_EQ(Pass(1000), (std::vector<Report>{{0, first}, {3, startedBefore}, {7, startedDuring}}));
    fake_tick::Advance(1000);
    callback.action = nullptr;
    EXPECT_EQ(Pass(2000), (std::vector<Report>{{11, first}, {4, startedBefore}, {8, startedDuring}}));
}

TEST_F(TimerTableTest, CallbackIsSetReplacedAndCleared) {
    const int id = Running(0, 100);
    EXPECT_EQ(table.SetCallback(nullptr), -1);
    EXPECT_EQ(Pass(), (std::vector<Report>{{0, id}})) << "a null callback leaves the earlier one set";

    RecordingCallback replacement;
    EXPECT_EQ(table.SetCallback(&replacement), 0);
    EXPECT_EQ(Pass(), (std::vector<Report>{})) << "the replaced callback is not called again";
    EXPECT_EQ(replacement.reports, (std::vector<Report>{{0, id}}));

    EXPECT_EQ(table.ClearCallback(), 0);
    EXPECT_EQ(table.ClearCallback(), -1);
    fake_tick::Advance(300);
    table.RunPass(0);
    EXPECT_EQ(replacement.reports.size(), 1u) << "nothing is reported without a callback";

    ASSERT_EQ(table.SetCallback(&callback), 0);
    EXPECT_EQ(Pass(), (std::vector<Report>{{3, id}})) << "the periods run meanwhile count";
}

// A host thread replaces the callback while a pass on another thread reports
// many timers, keeping the callback lock from one call to the next: the
// replacement waits for the call in progress, the replaced callback is never
// called once it has returned, and every timer is reported once, to one or the
// other. (Which one gets how many depends on the scheduler: not asserted.)
TEST_F(TimerTableTest, ACallbackReplacedDuringAPassIsNotCalledOnceTheReplacementReturned) {
    constexpr int kTimers = 20;
    for (int i = 0; i < kTimers; ++i) Running(0, 100);
    std::atomic<bool> calling{false};
    std::atomic<bool> replaced{false};
    std::atomic<int> callsAfterReplaced{0};
    callback.action = [&](int) {
        if (replaced) ++callsAfterReplaced;
        calling = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    RecordingCallback replacement;

    std::thread pass([&] { table.RunPass(0); });
    while (!calling) std::this_thread::yield();
    EXPECT_EQ(table.SetCallback(&replacement), 0);
    replaced = true;
    pass.join();

    EXPECT_EQ(callsAfterReplaced, 0);
    EXPECT_GE(callback.reports.size(), 1u);
    EXPECT_EQ(callback.reports.size() + replacement.reports.size(), static_cast<std::size_t>(kTimers));
}

// All six operations from inside OnTimer: the locks are re-entrant, and the
// pass goes on to the new callback.
TEST_F(TimerTableTest, OnTimerMayCallEverySixOperations) {
    const int caller = Running(0, 100);
    const int after = Running(0, 100);
    RecordingCallback other;
    callback.action = [&](int id) {
        if (id != caller) return;
        const int added = table.AddTimer(0, 100);
        EXPECT_EQ(added, 3);
        EXPECT_EQ(table.StartTimer(added), 0);
        EXPECT_EQ(table.StopTimer(added), 0);
        EXPECT_EQ(table.RemoveTimer(added), 0);
        EXPECT_EQ(table.ClearCallback(), 0);
        EXPECT_EQ(table.SetCallback(&other), 0);
    };
    EXPECT_EQ(Pass(), (std::vector<Report>{{0, caller}}));
    EXPECT_EQ(other.reports, (std::vector<Report>{{0, after}}));
}

// Records removed or added by OnTimer while the pass walks the table: a
// removed record is never reported (nor touched: see the sanitizer builds),
// every other one exactly once, added ones included, in table order.
TEST_F(TimerTableTest, ThePassSurvivesRecordsRemovedAndAddedByOnTimer) {
    for (int i = 1; i <= 5; ++i) ASSERT_EQ(Running(0, 100), i);
    callback.action = [&](int id) {
        switch (id) {
            case 1: EXPECT_EQ(table.RemoveTimer(2), 0); break;  // the next one
            case 3:
                EXPECT_EQ(table.RemoveTimer(3), 0);  // itself
                EXPECT_EQ(Running(0, 100), 6);
                break;
            case 4: EXPECT_EQ(table.RemoveTimer(1), 0); break;  // one already reported
            case 6:                                             // the last one
                EXPECT_EQ(table.RemoveTimer(6), 0);
                EXPECT_EQ(Running(0, 100), 7);
                break;
            case 7: EXPECT_EQ(table.RemoveTimer(5), 0); break;  // behind the walk
            default: break;
        }
    };
    std::vector<int> ids;
    for (const Report& report : Pass()) ids.push_back(report.id);
    EXPECT_EQ(ids, (std::vector<int>{1, 3, 4, 5, 6, 7}));

    callback.action = nullptr;
    ids.clear();
    for (const Report& report : Pass()) ids.push_back(report.id);
    EXPECT_EQ(ids, (std::vector<int>{4, 7}));
}

TEST_F(TimerTableTest, ARetiredTableCallsNothingMoreNotEvenInThePassUnderWay) {
    const int first = Running(0, 100);
    Running(0, 100);
    callback.action = [&](int) { table.Retire(0); };
    EXPECT_EQ(Pass(), (std::vector<Report>{{0, first}}));
    EXPECT_EQ(Pass(), (std::vector<Report>{}));
}

// A host's OnTimer that throws: the exception ends at the call, with one
// error line, and the walk goes on from where the table's operations left it
// (here OnTimer removed the record right behind before throwing).
TEST_F(TimerTableTest, AThrowingOnTimerIsContainedAndThePassGoesOn) {
    TraceRecorder traces;
    const int thrower = Running(0, 100);
    const int removed = Running(0, 100);
    const int behind = Running(0, 100);
    callback.action = [&](int id) {
        if (id != thrower) return;
        table.RemoveTimer(removed);
        throw std::runtime_error("host failure");
    };
    EXPECT_EQ(Pass(), (std::vector<Report>{{0, thrower}, {0, behind}}));
    EXPECT_EQ(traces.Count("Timer", "OnTimer threw an exception; the pass goes on"), 1);
    ASSERT_EQ(traces.Lines().size(), 1u);
    EXPECT_EQ(traces.Lines()[0].level, 1);

    callback.action = nullptr;
    EXPECT_EQ(Pass(), (std::vector<Report>{{0, thrower}, {0, behind}})) << "the next pass is whole";
    EXPECT_EQ(table.AddTimer(0, 100), behind + 1);
}

// Retire and the test before each call are one step under the callback lock:
// a Retire that meets a call under way waits for it, within its bound, and no
// call begins once it has returned, not even for a record due in the same
// pass. Past the bound (an OnTimer that blocks) it returns all the same.
struct RetireCase {
    const char* name;
    int callLastsMs;
    std::uint32_t retireWaitsMs;
    bool waitsForTheCall;
};

// Shown by name in test listings.
void PrintTo(const RetireCase& c, std::ostream* out) { *out << c.name; }

class TimerTableRetireTest : public TimerTableTest, public ::testing::WithParamInterface<RetireCase> {};

TEST_P(TimerTableRetireTest, NoCallBeginsAfterRetireHasReturned) {
    const RetireCase& c = GetParam();
    const int first = Running(0, 100);
    const int second = Running(0, 100);
    std::atomic<bool> calling{false};
    std::atomic<bool> retireReturned{false};
    std::atomic<int> callsAfterRetire{0};
    callback.action = [&](int id) {
        if (retireReturned.load()) ++callsAfterRetire;
        if (id != first) return;
        calling = true;
        // Ends by itself after callLastsMs, or once Retire has returned.
        const auto ends = std::chrono::steady_clock::now() + std::chrono::milliseconds(c.callLastsMs);
        while (!retireReturned.load() && std::chrono::steady_clock::now() < ends) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    std::thread pass([&] { table.RunPass(0); });
    while (!calling.load()) std::this_thread::yield();

    const auto begin = std::chrono::steady_clock::now();
    const bool waited = table.Retire(c.retireWaitsMs);
    retireReturned = true;
    const auto tookMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
    pass.join();

    EXPECT_EQ(waited, c.waitsForTheCall);
    EXPECT_EQ(callsAfterRetire.load(), 0);
    EXPECT_EQ(callback.reports, (std::vector<Report>{{0, first}})) << "the second record was called";
    EXPECT_LT(tookMs, static_cast<long>(c.retireWaitsMs) + 1000) << "Retire overstayed its bound";
    if (!c.waitsForTheCall) {
        EXPECT_LT(tookMs, c.callLastsMs) << "Retire waited for the blocked call";
    }
    (void)second;
    EXPECT_EQ(Pass(), (std::vector<Report>{})) << "a retired table reports nothing";
}

INSTANTIATE_TEST_SUITE_P(Cases, TimerTableRetireTest,
                         ::testing::Values(RetireCase{"CallEndsWithinTheBound", 300, 3000, true},
                                           RetireCase{"CallOutlastsTheBound", 2500, 200, false}),
                         [](const ::testing::TestParamInfo<RetireCase>& param) { return param.param.name; });

}  // namespace
