// SPDX-License-Identifier: MIT
// The re-entrant lock with a bounded entry: its owner enters again at once;
// another thread waits for the last leave, or gives up at its bound.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "os/TimedCriticalSection.h"
#include "os/Tick.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(TimedCriticalSection, OwnerReentersAndOthersWaitForTheLastLeave) {
    os::TimedCriticalSection section;
    std::atomic<bool> otherEntered{false};

    section.Enter();
    EXPECT_TRUE(section.EnterWithin(0)) << "the owner enters again without waiting";
    std::thread other([&] {
        section.Enter();
        otherEntered = true;
        section.Leave();
    });

    section.Leave();
    os::SleepMs(100);
    EXPECT_FALSE(otherEntered) << "entered while the owner still held it once";

    section.Leave();
    other.join();
    EXPECT_TRUE(otherEntered);
}

TEST(TimedCriticalSection, BoundedEntryGivesUpAtItsBoundAndEntersOnTheLeave) {
    os::TimedCriticalSection section;
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread holder([&] {
        section.Enter();
        held = true;
        while (!release) os::SleepMs(1);
        section.Leave();
    });
    while (!held) os::SleepMs(1);

    const Clock::time_point begin = Clock::now();
    EXPECT_FALSE(section.EnterWithin(200));
    const auto waited = Clock::now() - begin;
    EXPECT_GE(waited, milliseconds(190));
    EXPECT_LT(waited, milliseconds(5000));

    // A long bound, ended by the holder's leave 100 ms in.
    std::thread leaver([&] {
        os::SleepMs(100);
        release = true;
    });
    const Clock::time_point again = Clock::now();
    EXPECT_TRUE(section.EnterWithin(60000));
    EXPECT_LT(Clock::now() - again, milliseconds(20000));
    section.Leave();
    leaver.join();
    holder.join();

    EXPECT_TRUE(section.EnterWithin(0)) << "a free lock is entered at once";
    section.Leave();
}

}  // namespace
