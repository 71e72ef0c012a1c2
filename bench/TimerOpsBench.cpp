// By-id operations of the timer service at 10 to 100,000 timers, the cost of
// a pass per record, and libuv's uv_timer_start/uv_timer_stop at the same
// counts. The by-id benchmarks visit their timers in id order (second
// argument 0) or in one shuffled order (1), where every visit misses the
// cache once the timers outgrow it. Ends with our cost divided by libuv's.
#include <benchmark/benchmark.h>
#include <uv.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "ITimerCallback.h"
#include "ITimerService.h"
#include "TimerTable.h"
#include "TimerThread.h"

namespace {

const std::vector<std::int64_t> kCounts = {10, 1000, 10000, 100000};

std::vector<int> VisitOrder(const benchmark::State& state) {
    std::vector<int> order(static_cast<std::size_t>(state.range(0)));
    std::iota(order.begin(), order.end(), 0);
    if (state.range(1) != 0) std::shuffle(order.begin(), order.end(), std::mt19937(12345));
    return order;
}

// The same spread of periods on both sides: 1 ms to 60 s.
int PeriodOf(int index) { return 1 + static_cast<int>((static_cast<unsigned>(index) * 2654435761u) % 60000u); }

// Our timers through the service's interface, with its thread running.
void StartStopOurs(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ITimerService* timers = CTimerThread::instance();
    std::vector<int> ids;
    for (int i = 0; i < n; ++i) {
        ids.push_back(timers->AddTimer(0, PeriodOf(i)));
        timers->StartTimer(ids.back());
    }
    const std::vector<int> order = VisitOrder(state);
    std::size_t next = 0;
    for (auto _ : state) {
        const int id = ids[static_cast<std::size_t>(order[next])];
        timers->StopTimer(id);
        timers->StartTimer(id);
        if (++next == order.size()) next = 0;
    }
    CTimerThread::destroy();
}

void UnusedTimerCallback(uv_timer_t*) {}

void StartStopLibuv(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    uv_loop_t loop;
    uv_loop_init(&loop);
    std::unique_ptr<uv_timer_t[]> handles(new uv_timer_t[static_cast<std::size_t>(n)]);
    for (int i = 0; i < n; ++i) {
        uv_timer_init(&loop, &handles[i]);
        uv_timer_start(&handles[i], &UnusedTimerCallback, static_cast<std::uint64_t>(PeriodOf(i)), 0);
    }
    const std::vector<int> order = VisitOrder(state);
    std::size_t next = 0;
    for (auto _ : state) {
        const int i = order[next];
        uv_timer_stop(&handles[i]);
        uv_timer_start(&handles[i], &UnusedTimerCallback, static_cast<std::uint64_t>(PeriodOf(i)), 0);
        if (++next == order.size()) next = 0;
    }
    for (int i = 0; i < n; ++i) uv_close(reinterpret_cast<uv_handle_t*>(&handles[i]), nullptr);
    uv_run(&loop, UV_RUN_DEFAULT);
    uv_loop_close(&loop);
}

// Removes one of n timers and adds a new one in its place: the table keeps
// its size, and every added id is fresh.
void AddRemoveOurs(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ITimerService* timers = CTimerThread::instance();
    std::vector<int> ids;
    for (int i = 0; i < n; ++i) {
        ids.push_back(timers->AddTimer(0, PeriodOf(i)));
        timers->StartTimer(ids.back());
    }
    const std::vector<int> order = VisitOrder(state);
    std::size_t next = 0;
    for (auto _ : state) {
        int& id = ids[static_cast<std::size_t>(order[next])];
        timers->RemoveTimer(id);
        id = timers->AddTimer(0, 100);
        if (++next == order.size()) next = 0;
    }
    CTimerThread::destroy();
}

class NoOpCallback : public ITimerCallback {
public:
    virtual ~NoOpCallback() = default;
    int OnTimer(int total, int id) override {
        benchmark::DoNotOptimize(total + id);
        return 0;
    }
};

// A pass over n running records, every one due (interval 100 at counter 0)
// or none (interval 1000 at counter 100).
void Pass(benchmark::State& state, int interval, TimerTable::PassCounter counter) {
    const int n = static_cast<int>(state.range(0));
    TimerTable table;
    NoOpCallback callback;
    table.SetCallback(&callback);
    for (int i = 0; i < n; ++i) table.StartTimer(table.AddTimer(0, interval));
    for (auto _ : state) table.RunPass(counter);
    state.SetItemsProcessed(state.iterations() * n);
}
void PassAllDue(benchmark::State& state) { Pass(state, 100, 0); }
void PassNoneDue(benchmark::State& state) { Pass(state, 1000, 100); }

// Prints the usual table, then our start+stop cost over libuv's for each count.
// CPU time of the measuring thread: other work on a shared machine does not
// count against either side.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            perIteration_[run.run_name.function_name][run.run_name.args] = run.GetAdjustedCPUTime();
            if (run.run_name.function_name.rfind("Pass", 0) == 0)
                perRecord_[run.run_name.function_name][run.run_name.args] =
                    run.GetAdjustedCPUTime() / std::stod(run.run_name.args);
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nstart+stop pair  %-8s %14s %14s %8s\n", "timers", "ours cpu ns", "libuv cpu ns", "ratio");
        for (const char* order : {"0", "1"}) {
            for (std::int64_t count : kCounts) {
                const std::string key = std::to_string(count) + "/" + order;
                const double ours = perIteration_["StartStopOurs"][key];
                const double libuv = perIteration_["StartStopLibuv"][key];
                std::printf("%-16s %-8lld %14.1f %14.1f %8.2f\n", order[0] == '0' ? "in id order" : "shuffled",
                            static_cast<long long>(count), ours, libuv, libuv > 0 ? ours / libuv : 0.0);
            }
        }
        std::printf("\n%-8s %18s %18s\n", "records", "all due ns/record", "none due ns/record");
        for (std::int64_t count : kCounts) {
            const std::string key = std::to_string(count);
            std::printf("%-8s %18.2f %18.2f\n", key.c_str(), perRecord_["PassAllDue"][key],
                        perRecord_["PassNoneDue"][key]);
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> perIteration_;
    std::map<std::string, std::map<std::string, double>> perRecord_;
};

}  // namespace

BENCHMARK(StartStopOurs)->ArgsProduct({kCounts, {0, 1}});
BENCHMARK(StartStopLibuv)->ArgsProduct({kCounts, {0, 1}});
BENCHMARK(AddRemoveOurs)->ArgsProduct({kCounts, {0, 1}});
BENCHMARK(PassAllDue)->ArgsProduct({kCounts});
BENCHMARK(PassNoneDue)->ArgsProduct({kCounts});

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
