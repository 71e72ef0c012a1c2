// SPDX-License-Identifier: MIT
// The idle timer thread over 10 s, with no timers and with 1,000 stopped
// ones: its CPU time and its wake-ups, against a bare thread that only sleeps
// 100 ms at a time (the 10 wake-ups a second that the design asks for),
// running beside it over the same 10 s, and against 0.1% of one core.
//
// Each thread's own figures come from the scheduler (/proc/self/task/<id>/
// schedstat: time on a CPU and the number of times it ran), so both threads
// meet the same machine at the same time. On a virtual machine what one
// wake-up costs varies with the host's load; the bare thread shows it.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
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

std::set<std::string> Tasks() {
    std::set<std::string> tasks;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        tasks.insert(entry.path().filename().string());
    return tasks;
}

// The one thread that start() adds to the process; empty when it is not one.
template <typename Start>
std::string NewTask(Start start) {
    const std::set<std::string> before = Tasks();
    start();
    os::SleepMs(50);  // the new thread is up
    std::string added;
    for (const std::string& task : Tasks()) {
        if (before.count(task) != 0) continue;
        if (!added.empty()) return std::string();
        added = task;
    }
    return added;
}

struct ThreadUsage {
    double cpuNs = 0;
    double runs = 0;  // times the thread was put on a CPU: its wake-ups
};

bool ReadUsage(const std::string& task, ThreadUsage& usage) {
    std::ifstream schedstat("/proc/self/task/" + task + "/schedstat");
    double waitingNs = 0;
    return static_cast<bool>(schedstat >> usage.cpuNs >> waitingNs >> usage.runs);
}

// A thread doing nothing but what the design asks of the timer thread when
// there is nothing to do: wake up 10 times a second.
class BareSleeper {
public:
    BareSleeper() {
        task_ = NewTask([this] {
            thread_ = std::thread([this] {
                while (!stop_.load()) os::SleepMs(100);
            });
        });
    }
    ~BareSleeper() {
        stop_.store(true);
        thread_.join();
    }
    BareSleeper(const BareSleeper&) = delete;
    BareSleeper& operator=(const BareSleeper&) = delete;
    const std::string& Task() const { return task_; }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::string task_;
};

void IdleTimerThread(benchmark::State& state, int stoppedTimers) {
    BareSleeper sleeper;
    ITimerService* timers = nullptr;
    const std::string timerTask = NewTask([&timers] { timers = CTimerThread::instance(); });
    for (int i = 0; i < stoppedTimers; ++i) timers->AddTimer(0, 100 + i);
    if (timerTask.empty() || sleeper.Task().empty()) {
        state.SkipWithError("cannot tell the threads apart in /proc/self/task");
        CTimerThread::destroy();
        return;
    }
    for (auto _ : state) {
        ThreadUsage oursBefore, bareBefore, oursAfter, bareAfter;
        const auto start = std::chrono::steady_clock::now();
        const bool readBefore = ReadUsage(timerTask, oursBefore) && ReadUsage(sleeper.Task(), bareBefore);
        os::SleepMs(kIdleMs);
        const bool readAfter = ReadUsage(timerTask, oursAfter) && ReadUsage(sleeper.Task(), bareAfter);
        const double wallNs =
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        if (!readBefore || !readAfter) {
            state.SkipWithError("cannot read /proc/self/task/<id>/schedstat");
            break;
        }
        state.counters["cpu_ns"] = oursAfter.cpuNs - oursBefore.cpuNs;
        state.counters["bare_cpu_ns"] = bareAfter.cpuNs - bareBefore.cpuNs;
        state.counters["wakeups_per_s"] = (oursAfter.runs - oursBefore.runs) * 1e9 / wallNs;
        state.counters["bare_wakeups_per_s"] = (bareAfter.runs - bareBefore.runs) * 1e9 / wallNs;
        state.counters["budget_ns"] = wallNs * kCoreShareLimit;
        state.SetIterationTime(wallNs / 1e9);
    }
    CTimerThread::destroy();
}

}  // namespace

void RegisterTimerIdleBenchmarks() {
    ComparisonTable& table = ComparisonTable::Instance();
    const char kGroup[] = "Idle timer thread over 10 s, beside a bare thread sleeping 100 ms at a time";
    const char kBudget[] = "0.1% of one core over the same time";
    const char kBare[] = "bare thread sleeping 100 ms at a time, same 10 s";
    for (int stopped : {0, kStoppedTimers}) {
        const std::string name = "idle.timer_thread/" + std::to_string(stopped);
        benchmark::RegisterBenchmark(name.c_str(), &IdleTimerThread, stopped)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        const std::string what = stopped == 0 ? "timer thread, no timers" : "timer thread, 1,000 stopped timers";
        table.AddRow(
            {kGroup, what + ", CPU time", {name, "cpu_ns"}, kBudget, {name, "budget_ns"}, Unit::kNanoseconds, 1.0});
        table.AddRow(
            {kGroup, what + ", CPU time", {name, "cpu_ns"}, kBare, {name, "bare_cpu_ns"}, Unit::kNanoseconds, 0});
        table.AddRow({kGroup,
                      what + ", wake-ups",
                      {name, "wakeups_per_s"},
                      kBare,
                      {name, "bare_wakeups_per_s"},
                      Unit::kPerSecond,
                      0});
        table.AddRow({kGroup,
                      "(the bare thread itself), CPU time",
                      {name, "bare_cpu_ns"},
                      kBudget,
                      {name, "budget_ns"},
                      Unit::kNanoseconds,
                      1.0});
    }
}
