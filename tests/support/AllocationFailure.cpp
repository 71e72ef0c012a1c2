// SPDX-License-Identifier: MIT
#include "AllocationFailure.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <atomic>
#include <cstdlib>
#include <new>

namespace testing_support {
namespace {
// Allocations left before the failing one; -1 when not armed.
std::atomic<long> countdown{-1};
// While true, countdown stays at 0 once it gets there, so later allocations keep failing until
// StopFailingAllocations or a new arming.
std::atomic<bool> stickyFailure{false};
std::atomic<std::size_t> failures{0};

std::atomic<bool> counting{false};
std::atomic<long long> heldNow{0};
std::atomic<long long> heldMost{0};

// What the block really takes, so that its free takes off what was added.
void CountHeld(void* block, long long sign) {
#if defined(__GLIBC__)
    if (block == nullptr || !counting.load(std::memory_order_relaxed)) return;
    const long long change = sign * static_cast<long long>(malloc_usable_size(block));
    const long long now = heldNow.fetch_add(change) + change;
    long long most = heldMost.load(std::memory_order_relaxed);
    // A failed exchange reloads most, so the loop ends when this peak is stored or another thread
    // has recorded one at least as high.
    while (now > most && !heldMost.compare_exchange_weak(most, now)) {
    }
#else
    (void)block;
    (void)sign;
#endif
}

// Armed with 2, two calls take countdown to 1 and 0 and succeed, and the third finds 0 and fails.
// At -1 the loop is skipped.
bool ShouldFail() {
    long left = countdown.load(std::memory_order_relaxed);
    while (left >= 0) {
        if (left == 0) {
            if (!stickyFailure.load(std::memory_order_relaxed)) countdown.store(-1);
            failures.fetch_add(1);
            return true;
        }
        // On failure left holds the current value, so the loop decides again, also when another
        // thread has just disarmed the countdown.
        if (countdown.compare_exchange_weak(left, left - 1)) return false;
    }
    return false;
}

void* Allocate(std::size_t size) {
    // malloc(0) may return null, which operator new would report as out of memory.
    void* block = std::malloc(size == 0 ? 1 : size);
    CountHeld(block, 1);
    return block;
}

void Free(void* block) {
    // The size must be read while the block is still allocated.
    CountHeld(block, -1);
    std::free(block);
}

}  // namespace

void FailAllocation(std::size_t n, bool sticky) {
    failures.store(0);
    stickyFailure.store(sticky);
    // Stored last, so that the mode and the zeroed count are in place before an allocation can
    // fail.
    countdown.store(static_cast<long>(n));
}

void StopFailingAllocations() { countdown.store(-1); }

std::size_t FailedAllocations() { return failures.load(); }

void StartCountingHeap() {
    heldNow.store(0);
    heldMost.store(0);
    counting.store(true);
}

std::size_t StopCountingHeap() {
    counting.store(false);
    // The peak starts at 0 and only rises, so the cast never meets a negative number, even if
    // heldNow fell below zero.
    return static_cast<std::size_t>(heldMost.load());
}

}  // namespace testing_support

void* operator new(std::size_t size) {
    if (testing_support::ShouldFail()) throw std::bad_alloc();
    if (void* memory = testing_support::Allocate(size)) return memory;
    throw std::bad_alloc();
}
// Forwards without its own ShouldFail, so an array allocation uses up one step of the countdown,
// not two.
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (testing_support::ShouldFail()) return nullptr;
    return testing_support::Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* memory) noexcept { testing_support::Free(memory); }
void operator delete[](void* memory) noexcept { testing_support::Free(memory); }
void operator delete(void* memory, std::size_t) noexcept { testing_support::Free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { testing_support::Free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { testing_support::Free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { testing_support::Free(memory); }
