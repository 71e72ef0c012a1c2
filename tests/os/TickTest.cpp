// SPDX-License-Identifier: MIT
// The tick count follows sleeps in whole milliseconds (coarsely).
#include <gtest/gtest.h>

#include <cstdint>

#include "os/Tick.h"

namespace {

TEST(Tick, SleepAdvancesTheTickByAboutItsLength) {
    const std::uint32_t before = os::TickCount();
    os::SleepMs(200);
    const std::uint32_t elapsed = os::TickCount() - before;  // modulo 2^32
    EXPECT_GE(elapsed, 150u);                                // a coarse tick may lag a step behind
    EXPECT_LT(elapsed, 5000u);                               // a loaded machine may be slow to wake us
}

}  // namespace
