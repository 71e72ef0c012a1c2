#include "FakeTick.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "os/Tick.h"

namespace {
std::atomic<std::uint32_t> currentTick{0};
}

void fake_tick::Set(std::uint32_t tick) { currentTick.store(tick); }

// Wraps modulo 2^32 like the real tick.
void fake_tick::Advance(std::uint32_t milliseconds) { currentTick.fetch_add(milliseconds); }

// Both functions of the OS layer's tick file are defined here, so the linker
// takes neither from the OS library.
std::uint32_t os::TickCount() { return currentTick.load(); }

void os::SleepMs(std::uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
