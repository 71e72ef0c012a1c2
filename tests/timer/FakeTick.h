// SPDX-License-Identifier: MIT
// A tick count that only the test moves, handed to the timer table as its
// tick source; sleeping stays real.
#ifndef TESTS_FAKETICK_H
#define TESTS_FAKETICK_H

#include <atomic>
#include <cstdint>

namespace fake_tick {

inline std::atomic<std::uint32_t> currentTick{0};

// The tick source.
inline std::uint32_t Now() { return currentTick.load(); }

inline void Set(std::uint32_t tick) { currentTick.store(tick); }
// Wraps modulo 2^32 like the real tick.
inline void Advance(std::uint32_t milliseconds) { currentTick.fetch_add(milliseconds); }

}  // namespace fake_tick

#endif
