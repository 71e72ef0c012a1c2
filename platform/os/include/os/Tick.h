// SPDX-License-Identifier: MIT
// The 32-bit millisecond tick count. It wraps every 2^32 ms; differences of two
// ticks are taken modulo 2^32.
#ifndef OS_TICK_H
#define OS_TICK_H

#include <cstdint>

namespace os {

// Coarse (a few ms of resolution) and cheap: read on every timer start and stop.
std::uint32_t TickCount();

void SleepMs(std::uint32_t milliseconds);

}  // namespace os

#endif
