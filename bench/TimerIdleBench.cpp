// The idle timer thread over 10 s, with no timers and with 1,000 stopped
// ones: its CPU time and its wake-ups, against a bare thread that only sleeps
// 100 ms at a time (the 10 wake-ups a second that the design asks for), and
// against 0.1% of one core.
//
// Process-wide figures (getrusage) while the measuring thread sleeps: the one
// thread left running is the one measured. Linux, like the rest of the suite.
#include <sys/resource.h>
#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "BenchSuites.h"
#include "ComparisonTable.h"
#include "ITimerService.h"
#include "TimerThread.h"
#include "os/Tick.h"

namespace {

constexpr std::uint32_t kIdleMs = 10000;
constexpr int kStoppedTimers = 1000;
constexpr double kCoreShareLimit = 0.001;  // 0.1% of one core

struct Usage {
    double cpuNs;
    long wakeUps;  // voluntary context switches: sleeps that ended
    std::chrono::steady_clock::time_point at;
};

Usage Now() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ns = [](const timeval& time) { return time.tv_sec * 1e9 + time.tv_usec * 1e3; };
    return {ns(usage.ru_utime) + ns(usage.ru_stime), usage.ru_nvcsw, std::chrono::steady_clock::now()};
}

// Sleeps the measuring thread through the idle time and records what the
// process used meanwhile.
void MeasureIdle(benchmark::State& state) {
    const Usage before = Now();
    os::SleepMs(kIdleMs);
    const Usage after = Now();
    const double wallNs = std::chrono::duration<double, std::nano>(after.at - before.at).count();
    // The measuring thread's own sleep ends once.
    const double wakeUps = static_cast<double>(after.wakeUps - before.wakeUps - 1);
    state.counters["cpu_ns"] = after.cpuNs - before.cpuNs;
    state.counters["wakeups_per_s"] = wakeUps * 1e9 / wallNs;
    state.counters["budget_ns"] = wallNs * kCoreShareLimit;
    state.SetIterationTime(wallNs / 1e9);
}

void IdleTimerThread(benchmark::State& state, int stoppedTimers) {
    ITimerService* timers = CTimerThread::instance();
    for (int i = 0; i < stoppedTimers; ++i) timers->AddTimer(0, 100 + i);
    os::SleepMs(300);  // the thread is up and has made its first passes
    for (auto _ : state) MeasureIdle(state);
    CTimerThread::destroy();
}

void BareSleeper(benchmark::State& state) {
    std::atomic<bool> stop{false};
    std::thread sleeper([&stop] {
        while (!stop.load()) os::SleepMs(100);
    });
    os::SleepMs(300);
    for (auto _ : state) MeasureIdle(state);
    stop.store(true);
    sleeper.join();
}

// One 10 s run each; the figure is wall time.
void OneRun(benchmark::internal::Benchmark* benchmark) {
    benchmark->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

void RegisterTimerIdleBenchmarks() {
    const char kBare[] = "idle.bare_sleeper";
    OneRun(benchmark::RegisterBenchmark(kBare, &BareSleeper));
    ComparisonTable& table = ComparisonTable::Instance();
    for (int stopped : {0, kStoppedTimers}) {
        const std::string name = "idle.timer_thread/" + std::to_string(stopped);
        OneRun(benchmark::RegisterBenchmark(name.c_str(), &IdleTimerThread, stopped));
        const std::string what = stopped == 0 ? "idle timer thread, no timers" : "idle timer thread, 1,000 stopped timers";
        table.AddRow({"Idle timer thread over 10 s", what + ", CPU time", {name, "cpu_ns"},
                      "0.1% of one core over the same time", {name, "budget_ns"}, Unit::kNanoseconds, 1.0});
        table.AddRow({"Idle timer thread over 10 s", what + ", CPU time", {name, "cpu_ns"},
                      "bare thread sleeping 100 ms at a time", {kBare, "cpu_ns"}, Unit::kNanoseconds, 0});
        table.AddRow({"Idle timer thread over 10 s", what + ", wake-ups", {name, "wakeups_per_s"},
                      "bare thread sleeping 100 ms at a time", {kBare, "wakeups_per_s"}, Unit::kPerSecond, 0});
    }
}
