// SPDX-License-Identifier: MIT
// The re-entrant lock: its owner enters again; others wait for the last leave.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "os/CriticalSection.h"
#include "os/Tick.h"

namespace {

TEST(CriticalSection, OwnerReentersAndOthersWaitForTheLastLeave) {
    os::CriticalSection section;
    std::atomic<bool> otherEntered{false};

    section.Enter();
    section.Enter();  // would hang here if not re-entrant
    std::thread other([&] {
        os::CriticalSectionGuard guard(section);
        otherEntered = true;
    });

    section.Leave();
    os::SleepMs(100);
    EXPECT_FALSE(otherEntered) << "entered while the owner still held it once";

    section.Leave();
    other.join();
    EXPECT_TRUE(otherEntered);
}

}  // namespace
