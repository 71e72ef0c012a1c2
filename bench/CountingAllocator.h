// SPDX-License-Identifier: MIT
// Bytes allocated through operator new while counting is on: the suite's
// replacement of the global operator new counts, for the memory rows, what an
// operation holds at its peak beyond what was held when counting began. It
// reaches the shared libraries too (ELF). Off, it costs one flag test.
#ifndef BENCH_COUNTINGALLOCATOR_H
#define BENCH_COUNTINGALLOCATOR_H

#include <cstddef>

namespace counting {

// Counts from zero: frees of older blocks count below it.
void Start();
// Stops counting; the highest count reached since Start, in bytes.
long long StopAndTakePeak();

}  // namespace counting

#endif
