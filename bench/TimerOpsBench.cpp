// SPDX-License-Identifier: MIT
// The timer service's by-id operations at 10 to 100,000 timers, against
// libuv's timers at the same counts. Timers are visited in id order, or in one
// shuffled order where every visit misses the cache once the timers outgrow it.
#include <uv.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "BenchSuites.h"
#include "ComparisonTable.h"
#include "ITimerService.h"
#include "TimerThread.h"
#include "os/CriticalSection.h"

namespace {

const std::vector<int> kCounts = {10, 1000, 10000, 100000};

enum class Order { kById, kShuffled };

const char* OrderName(Order order) { return order == Order::kById ? "in id order" : "shuffled"; }

std::vector<int> VisitOrder(int count, Order order) {
    std::vector<int> visits(static_cast<std::size_t>(count));
    std::iota(visits.begin(), visits.end(), 0);
    if (order == Order::kShuffled) std::shuffle(visits.begin(), visits.end(), std::mt19937(12345));
    return visits;
}

// The same spread of periods on both sides: 1 ms to 60 s.
int PeriodOf(int index) { return 1 + static_cast<int>((static_cast<unsigned>(index) * 2654435761u) % 60000u); }

// libuv's timers are due an hour from now: the loop, run to reap closed
// handles, must not fire any of them.
std::uint64_t LibuvTimeoutOf(int index) { return 3600000u + static_cast<std::uint64_t>(PeriodOf(index)); }

// n running timers of ours, through the service's interface, with its thread
// running.
std::vector<int> StartOurTimers(ITimerService* timers, int n) {
    std::vector<int> ids;
    ids.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        ids.push_back(timers->AddTimer(0, PeriodOf(i)));
        timers->StartTimer(ids.back());
    }
    return ids;
}

void StartStopOurs(benchmark::State& state, int n, Order order) {
    ITimerService* timers = CTimerThread::instance();
    const std::vector<int> ids = StartOurTimers(timers, n);
    const std::vector<int> visits = VisitOrder(n, order);
    std::size_t next = 0;
    for (auto _ : state) {
        const int id = ids[static_cast<std::size_t>(visits[next])];
        timers->StopTimer(id);
        timers->StartTimer(id);
        if (++next == visits.size()) next = 0;
    }
    CTimerThread::destroy();
}

// Removes one of n timers and adds a new one in its place: the table keeps
// its size, and every added id is fresh.
void AddRemoveOurs(benchmark::State& state, int n, Order order) {
    ITimerService* timers = CTimerThread::instance();
    std::vector<int> ids = StartOurTimers(timers, n);
    const std::vector<int> visits = VisitOrder(n, order);
    std::size_t next = 0;
    for (auto _ : state) {
        int& id = ids[static_cast<std::size_t>(visits[next])];
        timers->RemoveTimer(id);
        id = timers->AddTimer(0, 100);
        if (++next == visits.size()) next = 0;
    }
    CTimerThread::destroy();
}

void NoTimerCallback(uv_timer_t*) {}
void FreeClosedHandle(uv_handle_t* handle) { delete reinterpret_cast<uv_timer_t*>(handle); }

// A loop with n running timers, each in a handle of its own, as a libuv
// program keeps them.
class LibuvTimers {
public:
    explicit LibuvTimers(int n) : handles_(static_cast<std::size_t>(n)) {
        uv_loop_init(&loop_);
        for (int i = 0; i < n; ++i) {
            handles_[static_cast<std::size_t>(i)] = new uv_timer_t;
            uv_timer_init(&loop_, handles_[static_cast<std::size_t>(i)]);
            Start(i);
        }
    }
    ~LibuvTimers() {
        for (uv_timer_t* handle : handles_) uv_close(reinterpret_cast<uv_handle_t*>(handle), &FreeClosedHandle);
        uv_run(&loop_, UV_RUN_DEFAULT);
        uv_loop_close(&loop_);
    }
    LibuvTimers(const LibuvTimers&) = delete;
    LibuvTimers& operator=(const LibuvTimers&) = delete;

    void Start(int i) { uv_timer_start(Handle(i), &NoTimerCallback, LibuvTimeoutOf(i), 0); }
    void Stop(int i) { uv_timer_stop(Handle(i)); }
    // Closes the timer and puts a new, stopped one in its place.
    void Replace(int i) {
        Close(i);
        Open(i);
    }
    void Close(int i) { uv_close(reinterpret_cast<uv_handle_t*>(Handle(i)), &FreeClosedHandle); }
    void Open(int i) {
        uv_timer_t* fresh = new uv_timer_t;
        uv_timer_init(&loop_, fresh);
        handles_[static_cast<std::size_t>(i)] = fresh;
    }
    // Frees the closed handles; no timer is due.
    void Reap() { uv_run(&loop_, UV_RUN_NOWAIT); }

private:
    uv_timer_t* Handle(int i) { return handles_[static_cast<std::size_t>(i)]; }

    uv_loop_t loop_;
    std::vector<uv_timer_t*> handles_;
};

void StartStopLibuv(benchmark::State& state, int n, Order order) {
    LibuvTimers timers(n);
    const std::vector<int> visits = VisitOrder(n, order);
    std::size_t next = 0;
    for (auto _ : state) {
        const int i = visits[next];
        timers.Stop(i);
        timers.Start(i);
        if (++next == visits.size()) next = 0;
    }
}

void AddRemoveLibuv(benchmark::State& state, int n, Order order) {
    LibuvTimers timers(n);
    const std::vector<int> visits = VisitOrder(n, order);
    std::size_t next = 0;
    unsigned sinceReap = 0;
    for (auto _ : state) {
        timers.Replace(visits[next]);
        if (++next == visits.size()) next = 0;
        // Closing completes in the loop; once per 256 keeps the loop's own
        // cost (one poll of no descriptors) out of the figure.
        if (++sinceReap == 256) {
            timers.Reap();
            sinceReap = 0;
        }
    }
}

// The same, with each of the two calls under a re-entrant lock of its own, as
// a timer service that any thread may call takes one per operation.
void AddRemoveLibuvLocked(benchmark::State& state, int n, Order order) {
    LibuvTimers timers(n);
    os::CriticalSection lock;
    const std::vector<int> visits = VisitOrder(n, order);
    std::size_t next = 0;
    unsigned sinceReap = 0;
    for (auto _ : state) {
        lock.Enter();
        timers.Close(visits[next]);
        lock.Leave();
        lock.Enter();
        timers.Open(visits[next]);
        lock.Leave();
        if (++next == visits.size()) next = 0;
        if (++sinceReap == 256) {
            timers.Reap();
            sinceReap = 0;
        }
    }
}

using Body = void (*)(benchmark::State&, int, Order);

std::string Name(const char* what, const char* side, Order order, int n) {
    return std::string("timer.") + what + "." + side + (order == Order::kById ? ".byid/" : ".shuffled/") +
           std::to_string(n);
}

// lockedLibuv, when given, is set beside ours at 10,000 timers as well.
void RegisterPair(const char* what, const char* shortName, const char* operation, const char* libuvLabel, Body ours,
                  Body libuv, Body lockedLibuv, Order order, double targetRatio) {
    GrowthSeries oursGrowth{"byid", std::string(shortName) + ", ours, " + OrderName(order), {}};
    GrowthSeries libuvGrowth{"byid", std::string(shortName) + ", libuv, " + OrderName(order), {}};
    for (int n : kCounts) {
        const std::string oursName = Name(what, "ours", order, n);
        const std::string libuvName = Name(what, "libuv", order, n);
        const std::string lockedName = Name(what, "libuv_locked", order, n);
        const bool withLocked = lockedLibuv != nullptr && n == 10000;
        std::vector<std::pair<std::string, BenchmarkBody>> benchmarks = {
            {oursName, [=](benchmark::State& state) { ours(state, n, order); }},
            {libuvName, [=](benchmark::State& state) { libuv(state, n, order); }}};
        if (withLocked)
            benchmarks.push_back({lockedName, [=](benchmark::State& state) { lockedLibuv(state, n, order); }});
        RegisterInRounds(benchmarks);

        const std::string row = std::string(operation) + ", " + std::to_string(n) + " timers, " + OrderName(order);
        // The target is set for 10,000 timers.
        ComparisonTable::Instance().AddRow({"Timer service, by id, against libuv",
                                            row,
                                            {oursName, ""},
                                            libuvLabel,
                                            {libuvName, ""},
                                            Unit::kNanoseconds,
                                            n == 10000 ? targetRatio : 0});
        if (withLocked)
            ComparisonTable::Instance().AddRow({"Timer service, by id, against libuv",
                                                row,
                                                {oursName, ""},
                                                "the same libuv calls, each under a lock as ours",
                                                {lockedName, ""},
                                                Unit::kNanoseconds,
                                                0});
        oursGrowth.byCount[n] = {oursName, ""};
        libuvGrowth.byCount[n] = {libuvName, ""};
    }
    ComparisonTable::Instance().AddGrowth(oursGrowth);
    ComparisonTable::Instance().AddGrowth(libuvGrowth);
}

}  // namespace

void RegisterTimerOperationBenchmarks() {
    for (Order order : {Order::kById, Order::kShuffled}) {
        RegisterPair("startstop", "stop+start", "StopTimer+StartTimer", "uv_timer_stop+uv_timer_start", &StartStopOurs,
                     &StartStopLibuv, nullptr, order, 1.0);
        RegisterPair("addremove", "remove+add", "RemoveTimer+AddTimer",
                     "uv_close+uv_timer_init (handle freed, allocated)", &AddRemoveOurs, &AddRemoveLibuv,
                     &AddRemoveLibuvLocked, order, 1.0);
    }
}
