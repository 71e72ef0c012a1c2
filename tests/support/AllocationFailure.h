// SPDX-License-Identifier: MIT
// Injected allocation failure for tests. This library replaces the global
// operator new of the test program (and, on ELF systems, of every shared
// library it loads): once armed, the n-th allocation from then on fails.
// A link-time replacement on purpose: a seam would put an allocation hook on
// every allocation of the production code.
#ifndef TESTS_ALLOCATIONFAILURE_H
#define TESTS_ALLOCATIONFAILURE_H

#include <cstddef>

namespace testing_support {

// The allocation with index n (0 = the next one) fails, and so does every
// later one while sticky is true; only that one otherwise.
void FailAllocation(std::size_t n, bool sticky = false);
void StopFailingAllocations();
// How many allocations failed since the last arming.
std::size_t FailedAllocations();

// The most bytes held at once through operator new between StartCountingHeap
// and StopCountingHeap, beyond what was held at the start (blocks freed then
// that were older count below zero). 0 where the C library cannot tell a
// block's size.
void StartCountingHeap();
std::size_t StopCountingHeap();

// Arms for the life of the guard.
class AllocationFailureGuard {
public:
    explicit AllocationFailureGuard(std::size_t n, bool sticky = false) { FailAllocation(n, sticky); }
    ~AllocationFailureGuard() { StopFailingAllocations(); }
    AllocationFailureGuard(const AllocationFailureGuard&) = delete;
    AllocationFailureGuard& operator=(const AllocationFailureGuard&) = delete;
};

}  // namespace testing_support

#endif
