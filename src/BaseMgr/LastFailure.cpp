// SPDX-License-Identifier: MIT
#include "LastFailure.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "os/CriticalSection.h"
#include "os/EscapedText.h"
#include "os/NeverDestroyed.h"
#include "os/ThreadSlot.h"

namespace {

// One thread's reason, as errno is one thread's.
struct Record {
    Record* previous;
    Record* next;
    std::int32_t code;
    char text[FailureText::kCapacity];
};

// Guards the list and every record's fields: a record is its thread's, but
// ClearFailure and the unload reach them all. Never destroyed: a host thread
// may still fail a call while the library's other statics are being destroyed
// at exit.
os::NeverDestroyed<os::CriticalSection> recordLock;
// Each thread's record, reached through its slot; made at a thread's first
// failure, freed when the thread ends. Plain system storage rather than
// thread_local, so that no destructor of ours stays registered for a thread
// once the library is unloaded.
os::ThreadSlot recordSlot;
bool slotTried = false;
bool released = false;  // the library is being unloaded: no new slot
Record* records = nullptr;
// Where the failures of a thread that could get no record of its own go
// (no memory, no slot): shared by such threads, and never freed.
Record shared = {};

void OS_THREAD_SLOT_CALL ThreadEnded(void* pointer) {
    Record* const record = static_cast<Record*>(pointer);
    if (record == &shared) return;
    {
        os::CriticalSectionGuard guard(*recordLock.get());
        if (record->previous != nullptr) record->previous->next = record->next;
        if (record->next != nullptr) record->next->previous = record->previous;
        if (records == record) records = record->next;
    }
    std::free(record);
}

// This thread's record, made at its first failure; null when it never failed.
// Under recordLock.
Record* OwnRecord(bool make) noexcept {
    if (!slotTried && !released) {
        slotTried = true;
        recordSlot.Create(&ThreadEnded);
    }
    Record* record = static_cast<Record*>(recordSlot.Get());
    if (record != nullptr || !make) return record;
    // From malloc, not operator new: the host's or a test's replaced operator
    // new never sees it, and a failure record needs no exception path.
    void* const memory = std::malloc(sizeof(Record));
    if (memory == nullptr) {
        recordSlot.Set(&shared);
        return &shared;
    }
    record = new (memory) Record();
    if (!recordSlot.Set(record)) {
        std::free(record);
        return &shared;
    }
    record->next = records;
    if (records != nullptr) records->previous = record;
    records = record;
    return record;
}

}  // namespace

void FailureText::Put(char c) noexcept {
    if (length_ + 1 >= kCapacity) return;
    text_[length_++] = c;
    text_[length_] = '\0';
}

FailureText& FailureText::Add(const char* ascii) noexcept {
    for (; ascii != nullptr && *ascii != '\0'; ++ascii) Put(*ascii);
    return *this;
}

FailureText& FailureText::Add(long long number) noexcept {
    char digits[24];
    std::size_t count = 0;
    // Digits of the magnitude, from the last; unsigned so that the lowest value has one too.
    unsigned long long rest = number < 0 ? 0ull - static_cast<unsigned long long>(number) : number;
    do {
        digits[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (number < 0) Put('-');
    while (count > 0) Put(digits[--count]);
    return *this;
}

FailureText& FailureText::AddEscaped(const char* bytes, std::size_t mostChars) noexcept {
    if (bytes == nullptr) return *this;
    const std::size_t count = std::strlen(bytes);
    char shown[os::kMostEscapedBytes];
    std::size_t shownLength = 0;
    std::size_t total = 0;
    for (std::size_t k = 0; k < count;) {
        k += os::EscapeNext(bytes + k, count - k, os::Escape::kAllButAscii, shown, shownLength);
        total += shownLength;
    }
    std::size_t from = 0;
    if (total > mostChars) {
        Add("...");
        // Leave out whole characters from the front until the rest fits beside the "...".
        while (from < count && total + 3 > mostChars) {
            from += os::EscapeNext(bytes + from, count - from, os::Escape::kAllButAscii, shown, shownLength);
            total -= shownLength;
        }
    }
    for (std::size_t k = from; k < count;) {
        k += os::EscapeNext(bytes + k, count - k, os::Escape::kAllButAscii, shown, shownLength);
        for (std::size_t c = 0; c < shownLength; ++c) Put(shown[c]);
    }
    return *this;
}

void RecordFailure(std::int32_t code, const FailureText& text) noexcept {
    os::CriticalSectionGuard guard(*recordLock.get());
    Record* const record = OwnRecord(true);
    record->code = code;
    std::memcpy(record->text, text.Text(), std::strlen(text.Text()) + 1);
}

void ClearFailure() noexcept {
    os::CriticalSectionGuard guard(*recordLock.get());
    for (Record* record = records; record != nullptr; record = record->next) {
        record->code = 0;
        record->text[0] = '\0';
    }
    shared.code = 0;
    shared.text[0] = '\0';
}

std::int32_t LastFailure(char* text, std::int32_t size) noexcept {
    os::CriticalSectionGuard guard(*recordLock.get());
    const Record* const record = OwnRecord(false);
    const char* const last = record != nullptr ? record->text : "";
    if (text != nullptr && size > 0) {
        std::size_t length = std::strlen(last);
        if (length > static_cast<std::size_t>(size) - 1) length = static_cast<std::size_t>(size) - 1;
        std::memcpy(text, last, length);
        text[length] = '\0';
    }
    return record != nullptr ? record->code : 0;
}

void ReleaseFailureRecords() noexcept {
    os::CriticalSectionGuard guard(*recordLock.get());
    released = true;
    // From here no thread's end calls ThreadEnded (on Windows the slot's
    // release may still call it here, for the threads alive).
    recordSlot.Free();
    while (records != nullptr) {
        Record* const next = records->next;
        std::free(records);
        records = next;
    }
}
