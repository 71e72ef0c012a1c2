// SPDX-License-Identifier: MIT
// A pass of the timer thread over n records, per record, against the limit: a
// bare loop over the same records in an array, doing the same arithmetic and
// making the same virtual OnTimer call for each due record, without locks.
#include <cstdint>
#include <string>
#include <vector>

#include "BenchSuites.h"
#include "ComparisonTable.h"
#include "ITimerCallback.h"
#include "TimerTable.h"
#include "os/Tick.h"

namespace {

const std::vector<int> kCounts = {10, 1000, 10000, 100000};

class NoOpCallback : public ITimerCallback {
public:
    virtual ~NoOpCallback() = default;
    // Using the sum keeps the arithmetic behind both arguments alive, so the compiler cannot drop
    // the bare loop's division.
    int OnTimer(int total, int id) override {
        benchmark::DoNotOptimize(total + id);
        return 0;
    }
};

// Every record due (interval 100 at pass counter 0), or none (interval 1000
// at pass counter 100).
struct PassCase {
    const char* name;
    int interval;
    TimerTable::PassCounter passCounter;
};
// A record is due when the counter modulo its interval is 0: here 0 % 100 = 0, while below 100 %
// 1000 = 100, so every record is skipped.
const PassCase kAllDue = {"all due", 100, 0};
const PassCase kNoneDue = {"none due", 1000, 100};

void PassOurs(benchmark::State& state, int n, PassCase pass) {
    TimerTable table;
    NoOpCallback callback;
    table.SetCallback(&callback);
    for (int i = 0; i < n; ++i) table.StartTimer(table.AddTimer(0, pass.interval));
    // The counter stays the same from pass to pass, so each iteration finds the same records due.
    for (auto _ : state) table.RunPass(pass.passCounter);
    state.counters[kBatchCounter] = n;
}

void PassBare(benchmark::State& state, int n, PassCase pass) {
    NoOpCallback callback;
    ITimerCallback* report = &callback;
    // Hides what the pointer refers to, so the compiler cannot resolve OnTimer at compile time and
    // inline it.
    benchmark::DoNotOptimize(report);  // a virtual call, as the table's
    std::vector<TimerRecord> records;
    const std::uint32_t started = os::TickCount();
    for (int i = 0; i < n; ++i)
        records.push_back(TimerRecord{i + 1, pass.interval, 0u, started, 1, 0u, nullptr, nullptr});
    TimerTable::PassCounter passCounter = pass.passCounter;
    for (auto _ : state) {
        // Makes the compiler treat the counter as unknown in each iteration, so the due test below
        // cannot be worked out ahead of the loop.
        benchmark::DoNotOptimize(passCounter);
        // One clock read serves the whole pass, so its cost is spread over n records.
        const std::uint32_t now = os::TickCount();
        for (const TimerRecord& record : records) {
            // The interval must not be 0, since it divides here and below.
            if (record.running != 1 || passCounter % static_cast<TimerTable::PassCounter>(record.interval) != 0)
                continue;
            // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x54
            // is 100 ticks, one period of 100.
            const std::uint32_t periods = (now - record.startTick) / static_cast<std::uint32_t>(record.interval);
            report->OnTimer(static_cast<int>(record.count + periods), record.id);
        }
    }
    state.counters[kBatchCounter] = n;
}

}  // namespace

void RegisterTimerPassBenchmarks() {
    for (const PassCase& pass : {kAllDue, kNoneDue}) {
        // The tag is chosen by interval alone, so a further case needs its own tag or its
        // benchmark names would collide.
        const std::string tag = pass.interval == kAllDue.interval ? "alldue" : "nonedue";
        GrowthSeries oursGrowth{"pass", std::string(pass.name) + ", ours", {}};
        GrowthSeries bareGrowth{"pass", std::string(pass.name) + ", bare loop", {}};
        for (int n : kCounts) {
            const std::string ours = "timer.pass." + tag + ".ours/" + std::to_string(n);
            const std::string bare = "timer.pass." + tag + ".bare/" + std::to_string(n);
            // The lambdas copy n and pass because the bodies may run after these loop variables
            // are gone.
            RegisterInRounds({{ours, [=](benchmark::State& state) { PassOurs(state, n, pass); }},
                              {bare, [=](benchmark::State& state) { PassBare(state, n, pass); }}});
            ComparisonTable::Instance().AddRow({"Timer pass, per record, against a bare loop",
                                                std::string("pass, ") + std::to_string(n) + " records, " + pass.name,
                                                {ours, ""},
                                                "bare loop, same records and arithmetic",
                                                {bare, ""},
                                                Unit::kNanoseconds,
                                                2.0});
            oursGrowth.byCount[n] = {ours, ""};
            bareGrowth.byCount[n] = {bare, ""};
        }
        // Added only after the loop, once byCount holds an entry for each count.
        ComparisonTable::Instance().AddGrowth(oursGrowth);
        ComparisonTable::Instance().AddGrowth(bareGrowth);
    }
}
