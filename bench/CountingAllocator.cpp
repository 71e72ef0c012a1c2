// SPDX-License-Identifier: MIT
#include "CountingAllocator.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Keeps a running byte count, and its peak, for blocks that pass through the global operator new
// and delete. The replaced operators go through Allocate and Free, which both report to Count.
// Start clears the figures before it raises the flag; StopAndTakePeak lowers the flag before it
// reads the peak.
std::atomic<bool> countingOn{false};
std::atomic<long long> current{0};
std::atomic<long long> peak{0};

void Count(void* block, long long sign) {
    if (block == nullptr || !countingOn.load(std::memory_order_relaxed)) return;
    // What the block really takes, so that the frees match the allocations.
    const long long change = sign * static_cast<long long>(malloc_usable_size(block));
    const long long now = current.fetch_add(change) + change;
    long long highest = peak.load(std::memory_order_relaxed);
    // A failed exchange reloads highest, so the loop ends once another thread has stored a peak at
    // least as high.
    while (now > highest && !peak.compare_exchange_weak(highest, now)) {
    }
}

void* Allocate(std::size_t size) {
    // malloc may return null for zero bytes, which operator new would take for a failure.
    void* block = std::malloc(size == 0 ? 1 : size);
    Count(block, 1);
    return block;
}

void Free(void* block) {
    // Must come before the free: the block's size can only be asked while it is still allocated.
    Count(block, -1);
    std::free(block);
}

}  // namespace

namespace counting {

void Start() {
    current.store(0);
    peak.store(0);
    countingOn.store(true);
}

long long StopAndTakePeak() {
    countingOn.store(false);
    return peak.load();
}

}  // namespace counting

void* operator new(std::size_t size) {
    if (void* block = Allocate(size)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete(void* block, std::size_t) noexcept { Free(block); }
void operator delete[](void* block, std::size_t) noexcept { Free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Free(block); }
