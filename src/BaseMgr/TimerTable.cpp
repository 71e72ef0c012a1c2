#include "TimerTable.h"

#include <climits>
#include <new>

#include "ITimerCallback.h"
#include "os/Tick.h"

namespace {

// Whole periods between two ticks; the difference is taken modulo 2^32, so a
// run across the wrap of the tick count is measured right.
std::uint32_t WholePeriods(std::uint32_t startTick, std::uint32_t now, int interval) {
    return (now - startTick) / static_cast<std::uint32_t>(interval);
}

}  // namespace

int TimerTable::SetCallback(ITimerCallback* callback) {
    if (callback == nullptr) return -1;
    os::CriticalSectionGuard guard(callbackLock_);
    callback_ = callback;
    return 0;
}

int TimerTable::ClearCallback() {
    os::CriticalSectionGuard guard(callbackLock_);
    if (callback_ == nullptr) return -1;
    callback_ = nullptr;
    return 0;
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
                      .try_emplace(id, TimerRecord{id, interval, static_cast<std::uint32_t>(count), 0u, 0, 0u,
                                                   last_, nullptr})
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
    record->startTick = os::TickCount();
    record->startSerial = ++startSerial_;
    return 0;
}

int TimerTable::StopTimer(int id) {
    os::CriticalSectionGuard guard(tableLock_);
    TimerRecord* record = Find(id);
    if (record == nullptr || record->running != 1) return -1;
    record->running = 0;
    record->count += WholePeriods(record->startTick, os::TickCount(), record->interval);
    return 0;
}

void TimerTable::RunPass(PassCounter passCounter) {
    os::CriticalSectionGuard guard(tableLock_);
    // Read under the lock, so only OnTimer can start a timer after this read;
    // such a run is told apart by its start serial, not by its tick.
    const std::uint32_t now = os::TickCount();
    const std::uint64_t lastStartBeforeNow = startSerial_;
    walking_ = true;
    for (TimerRecord* record = first_; record != nullptr && !IsRetired(); record = walkNext_) {
        walkNext_ = record->next;
        if (record->running != 1 || passCounter % static_cast<PassCounter>(record->interval) != 0) continue;
        const std::uint32_t periods =
            record->startSerial > lastStartBeforeNow ? 0u : WholePeriods(record->startTick, now, record->interval);
        // May remove this record: it is not touched after the call.
        Report(static_cast<int>(record->count + periods), record->id);
    }
    walking_ = false;
    walkNext_ = nullptr;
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

void TimerTable::Report(int total, int id) {
    os::CriticalSectionGuard guard(callbackLock_);
    // Checked right before the call: once the owner has retired the table, no
    // call begins.
    if (callback_ != nullptr && !IsRetired()) callback_->OnTimer(total, id);
}
