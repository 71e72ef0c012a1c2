/*
 * Replaces the global operator new and delete with versions built on malloc and free, so that a
 * test can make a chosen allocation fail. The throwing and nothrow single-object forms ask
 * ShouldFail first, and the array forms forward to them, so one request is counted once.
 * FailAllocation arms the shared countdown and StopFailingAllocations disarms it.
 */
#include "AllocationFailure.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace testing_support {
namespace {
// Allocations left before the failing one; -1 when not armed.
std::atomic<long> countdown{-1};
std::atomic<bool> stickyFailure{false};
std::atomic<std::size_t> failures{0};

bool ShouldFail() {
    long left = countdown.load(std::memory_order_relaxed);
    while (left >= 0) {
        if (left == 0) {
            // With n = 2 two allocations succeed, taking the countdown from 2 to 0, and the third
            // fails; sticky leaves it at 0, so later ones fail too.
            if (!stickyFailure.load(std::memory_order_relaxed)) countdown.store(-1);
            failures.fetch_add(1);
            return true;
        }
        // A failed exchange reloads left, so the loop judges the new count again.
        if (countdown.compare_exchange_weak(left, left - 1)) return false;
    }
    return false;
}
}  // namespace

void FailAllocation(std::size_t n, bool sticky) {
    failures.store(0);
    stickyFailure.store(sticky);
    countdown.store(static_cast<long>(n));
}

void StopFailingAllocations() { countdown.store(-1); }

std::size_t FailedAllocations() { return failures.load(); }

}  // namespace testing_support

void* operator new(std::size_t size) {
    if (testing_support::ShouldFail()) throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (testing_support::ShouldFail()) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
