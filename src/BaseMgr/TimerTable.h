// SPDX-License-Identifier: MIT
// The timer table behind ITimerService: the timers, their ids, the host's
// callback, and the pass that reports due timers to it.
//
// Every operation may be called from any thread, and from inside OnTimer
// during a pass (both locks are re-entrant).
#ifndef BASEMGR_TIMERTABLE_H
#define BASEMGR_TIMERTABLE_H

#include <atomic>
#include <cstdint>
#include <unordered_map>

#include "os/CriticalSection.h"
#include "os/TimedCriticalSection.h"
#include "os/Tick.h"

class ITimerCallback;

// One timer. Records keep the place AddTimer gave them: the table's order is
// the order of their ids.
struct TimerRecord {
    int id;
    int interval;               // ms, always positive
    std::uint32_t count;        // start value plus the whole periods of every ended run
    std::uint32_t startTick;    // tick count at the last StartTimer
    int running;                // 1 while running
    std::uint64_t startSerial;  // which StartTimer of the table began the current run
    TimerRecord* previous;
    TimerRecord* next;
};

class TimerTable {
public:
    // Nominal ms since the first pass. 64 bits never wrap (2^64 ms is
    // millions of years), so every multiple of every interval comes round.
    using PassCounter = std::uint64_t;

    // Where the table reads the millisecond tick count (it wraps modulo 2^32).
    using TickSource = std::uint32_t (*)();

    // Reads the OS layer's tick unless given another source.
    explicit TimerTable(TickSource tick = &os::TickCount) : tick_(tick) {}
    // Frees every record; neither calls nor clears the callback.
    ~TimerTable() = default;
    TimerTable(const TimerTable&) = delete;
    TimerTable& operator=(const TimerTable&) = delete;

    // 0 stored in place of any earlier callback; -1 for null (nothing changes).
    // Once it has returned, the callback it replaced is not called again.
    int SetCallback(ITimerCallback* callback);
    // 0 cleared; -1 when none was set.
    int ClearCallback();

    // The new, stopped timer's id: 1, 2, 3, ..., never reused. -1, changing
    // nothing, for an interval of 0 or less, when the ids are used up, or
    // when there is no memory.
    int AddTimer(int count, int interval);
    // 0 removed, running or not, without a last report; -1 unknown id.
    int RemoveTimer(int id);
    // 0 running from now (a running timer starts its run again); -1 unknown id.
    int StartTimer(int id);
    // 0 stopped, the whole periods of the run added to its count; -1 when no
    // running timer has that id.
    int StopTimer(int id);

    // One pass: every running timer whose interval divides passCounter is
    // reported to the callback with count + whole periods of its run, in
    // table order. OnTimer may change the table: a removed record is never
    // touched again, and every other record is reported once, including
    // records added during the pass. A timer started after the pass read the
    // tick count has run no whole period yet.
    void RunPass(PassCounter passCounter);

    // From now on no callback is called, and a pass under way ends after the
    // call in progress. For an owner that lets go of a running pass. Set under
    // the callback lock, where a pass tests it right before each call: once
    // Retire has returned, no call begins. It waits up to waitMs for a call
    // under way to return; past that (an OnTimer that blocks), it sets the
    // flag without the lock and returns false: that call is left to finish,
    // and nothing is called after it. A table already retired returns false
    // at once.
    bool Retire(std::uint32_t waitMs);
    bool IsRetired() const { return retired_.load(); }

private:
    // With the table lock held.
    TimerRecord* Find(int id);
    void Unlink(TimerRecord* record);
    // For SetCallback and ClearCallback: counted as waiting until entered.
    void EnterCallbackLock();
    // The same, giving up after waitMs; true when entered.
    bool EnterCallbackLockWithin(std::uint32_t waitMs);
    // One OnTimer call; an exception from the host's code ends there.
    void Report(int total, int id);

    const TickSource tick_;

    // Table lock: guards every field from here to the callback lock. Held by
    // a pass for its whole walk; taken before the callback lock, never after.
    os::CriticalSection tableLock_;
    // The records own their nodes here; the ids are the keys, so by-id
    // operations never scan. The links give the table order.
    std::unordered_map<int, TimerRecord> records_;
    TimerRecord* first_ = nullptr;
    TimerRecord* last_ = nullptr;
    int lastId_ = 0;
    std::uint64_t startSerial_ = 0;
    bool walking_ = false;
    // The record the pass visits next; RemoveTimer and AddTimer keep it right.
    TimerRecord* walkNext_ = nullptr;

    // Callback lock: guards callback_. Held around each OnTimer call, inside
    // the table lock; a pass keeps it from one call to the next while
    // callbackWaiters_ is 0.
    os::TimedCriticalSection callbackLock_;
    ITimerCallback* callback_ = nullptr;
    // Threads in SetCallback or ClearCallback that have not entered the lock yet.
    std::atomic<int> callbackWaiters_{0};

    std::atomic<bool> retired_{false};
};

#endif
