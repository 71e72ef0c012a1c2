// SPDX-License-Identifier: MIT
#include "TimerTable.h"

#include <climits>
#include <new>
#include <thread>

#include "ITimerCallback.h"
#include "Trace.h"

namespace {

// Whole periods between two ticks; the difference is taken modulo 2^32, so a
// run across the wrap of the tick count is measured right.
std::uint32_t WholePeriods(std::uint32_t startTick, std::uint32_t now, int interval) {
    return (now - startTick) / static_cast<std::uint32_t>(interval);
}

// The callback lock as a pass holds it: entered for the first report and kept
// from one report to the next while no other thread asks for it.
class ReportLock {
public:
    ReportLock(os::TimedCriticalSection& section, const std::atomic<int>& waiters)
        : section_(section), waiters_(waiters) {}
    ~ReportLock() {
        if (entered_) section_.Leave();
    }
    ReportLock(const ReportLock&) = delete;
    ReportLock& operator=(const ReportLock&) = delete;

    // Before a report: lets a waiting thread in first, then enters.
    void Enter() {
        YieldToWaiters();
        if (entered_) return;
        // Whoever asked goes first, also a bounded Retire.
        while (waiters_.load(std::memory_order_relaxed) != 0) std::this_thread::yield();
        section_.Enter();
        entered_ = true;
    }
    // After a report: leaves when another thread waits.
    void YieldToWaiters() {
        if (!entered_ || waiters_.load(std::memory_order_relaxed) == 0) return;
        section_.Leave();
        entered_ = false;
    }

private:
    os::TimedCriticalSection& section_;
    const std::atomic<int>& waiters_;
    bool entered_ = false;
};

}  // namespace

int TimerTable::SetCallback(ITimerCallback* callback) {
    if (callback == nullptr) return -1;
    EnterCallbackLock();
    callback_ = callback;
    callbackLock_.Leave();
    return 0;
}

int TimerTable::ClearCallback() {
    EnterCallbackLock();
    const bool wasSet = callback_ != nullptr;
    callback_ = nullptr;
    callbackLock_.Leave();
    return wasSet ? 0 : -1;
}

int TimerTable::AddTimer(int count, int interval) {
    // A period of 0 or less would reach a division by zero in every report.
    if (interval <= 0) return -1;
    os::CriticalSectionGuard guard(tableLock_);
    if (lastId_ == INT_MAX) return -1;
    const int id = lastId_ + 1;
    TimerRecord* record = nullptr;
    try {
        record = &records_
                      .try_emplace(
                          id, TimerRecord{id, interval, static_cast<std::uint32_t>(count), 0u, 0, 0u, last_, nullptr})
                      .first->second;
    } catch (const std::bad_alloc&) {
        return -1;
    }
    lastId_ = id;
    if (last_ != nullptr) {
        last_->next = record;
    } else {
        first_ = record;
    }
    last_ = record;
    // Appended behind the record the pass stands on: visited in this pass too.
    if (walking_ && walkNext_ == nullptr) walkNext_ = record;
    return id;
}

int TimerTable::RemoveTimer(int id) {
    os::CriticalSectionGuard guard(tableLock_);
    auto found = records_.find(id);
    if (found == records_.end()) return -1;
    Unlink(&found->second);
    records_.erase(found);
    return 0;
}

int TimerTable::StartTimer(int id) {
    os::CriticalSectionGuard guard(tableLock_);
    TimerRecord* record = Find(id);
    if (record == nullptr) return -1;
    record->running = 1;
    record->startTick = tick_();
    record->startSerial = ++startSerial_;
    return 0;
}

int TimerTable::StopTimer(int id) {
    os::CriticalSectionGuard guard(tableLock_);
    TimerRecord* record = Find(id);
    if (record == nullptr || record->running != 1) return -1;
    record->running = 0;
    record->count += WholePeriods(record->startTick, tick_(), record->interval);
    return 0;
}

void TimerTable::RunPass(PassCounter passCounter) {
    os::CriticalSectionGuard guard(tableLock_);
    // Read under the lock, so only OnTimer can start a timer after this read;
    // such a run is told apart by its start serial, not by its tick.
    const std::uint32_t now = tick_();
    const std::uint64_t lastStartBeforeNow = startSerial_;
    // Entering and leaving the callback lock for each report would cost twice
    // the report itself; it is kept across reports instead, and let go after
    // the call in progress whenever another thread asks for it, as if it were
    // entered for each report.
    ReportLock reportLock(callbackLock_, callbackWaiters_);
    walking_ = true;
    for (TimerRecord* record = first_; record != nullptr && !IsRetired(); record = walkNext_) {
        walkNext_ = record->next;
        if (record->running != 1 || passCounter % static_cast<PassCounter>(record->interval) != 0) continue;
        const std::uint32_t periods =
            record->startSerial > lastStartBeforeNow ? 0u : WholePeriods(record->startTick, now, record->interval);
        reportLock.Enter();
        // Checked right before the call: once the owner has retired the table,
        // no call begins. OnTimer may remove this record: it is not touched
        // after the call.
        if (callback_ != nullptr && !IsRetired()) Report(static_cast<int>(record->count + periods), record->id);
        reportLock.YieldToWaiters();
    }
    walking_ = false;
    walkNext_ = nullptr;
}

bool TimerTable::Retire(std::uint32_t waitMs) {
    if (IsRetired()) return false;  // a blocked call is not waited for twice
    const bool entered = EnterCallbackLockWithin(waitMs);
    retired_.store(true);
    if (entered) callbackLock_.Leave();
    return entered;
}

void TimerTable::Report(int total, int id) {
    try {
        callback_->OnTimer(total, id);
    } catch (...) {
        // The host's exception must not end its process from our thread. The
        // walk's place (walkNext_) is kept right by the table's own
        // operations, so the pass goes on with the next record.
        BASEMGR_TRACE(1, "Timer", "OnTimer threw an exception; the pass goes on");
    }
}

void TimerTable::EnterCallbackLock() {
    callbackWaiters_.fetch_add(1);
    callbackLock_.Enter();
    callbackWaiters_.fetch_sub(1);
}

bool TimerTable::EnterCallbackLockWithin(std::uint32_t waitMs) {
    // Measured on a steady clock, not the table's tick: a bound must pass on
    // any tick source.
    callbackWaiters_.fetch_add(1);
    const bool entered = callbackLock_.EnterWithin(waitMs);
    callbackWaiters_.fetch_sub(1);
    return entered;
}

TimerRecord* TimerTable::Find(int id) {
    auto found = records_.find(id);
    return found == records_.end() ? nullptr : &found->second;
}

void TimerTable::Unlink(TimerRecord* record) {
    if (walkNext_ == record) walkNext_ = record->next;
    if (record->previous != nullptr) {
        record->previous->next = record->next;
    } else {
        first_ = record->next;
    }
    if (record->next != nullptr) {
        record->next->previous = record->previous;
    } else {
        last_ = record->previous;
    }
}
