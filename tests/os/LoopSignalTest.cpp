// SPDX-License-Identifier: MIT
// The handshake between a thread and its owner's stop: the stop waits for a
// thread inside its loop to leave, and shuts out one that has not entered.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "os/LoopSignal.h"
#include "os/Tick.h"

namespace {

TEST(LoopSignal, CloseWaitsForAThreadInsideItsLoopToLeave) {
    auto loop = std::make_shared<os::LoopSignal>();
    std::promise<void> entered;
    std::atomic<bool> release{false};
    std::atomic<bool> leaving{false};
    std::thread thread([loop, &entered, &release, &leaving] {
        if (!loop->Enter()) return;
        entered.set_value();
        while (!release) os::SleepMs(1);
        leaving = true;
        loop->Leave();
    });
    entered.get_future().wait();

    std::atomic<bool> closed{false};
    std::thread owner([loop, &closed] {
        loop->Close();
        closed = true;
    });
    os::SleepMs(100);
    EXPECT_FALSE(closed) << "Close returned while the thread was still inside its loop";
    release = true;
    owner.join();
    EXPECT_TRUE(leaving);
    thread.join();
}

// The stop request travels through the signal, and a bounded close gives up
// on a thread that stays inside, then returns once it has left.
TEST(LoopSignal, ABoundedCloseReportsWhetherTheThreadLeft) {
    auto loop = std::make_shared<os::LoopSignal>();
    std::promise<void> entered;
    std::atomic<bool> release{false};
    std::thread thread([loop, &entered, &release] {
        if (!loop->Enter()) return;
        entered.set_value();
        while (!release || !loop->StopRequested()) os::SleepMs(1);
        loop->Leave();
    });
    entered.get_future().wait();
    EXPECT_FALSE(loop->StopRequested());
    loop->RequestStop();
    EXPECT_TRUE(loop->StopRequested());
    EXPECT_FALSE(loop->Close(50)) << "the thread is still inside";
    release = true;
    EXPECT_TRUE(loop->Close(60000));
    thread.join();

    auto never = std::make_shared<os::LoopSignal>();
    EXPECT_TRUE(never->Close(0)) << "nothing entered";
    EXPECT_FALSE(never->Enter());
}

TEST(LoopSignal, ClosedBeforeTheThreadEntersShutsItOut) {
    auto loop = std::make_shared<os::LoopSignal>();
    loop->Close();  // returns at once: nothing has entered
    EXPECT_FALSE(loop->Enter());
    loop->Close();  // and again
}

// The owner's object goes as soon as Close returns, and the thread may still
// be about to enter or inside Leave: it must touch only the signal then
// (a sanitizer build reports any touch of the freed object).
TEST(LoopSignal, OwnerObjectMayGoAsSoonAsCloseReturns) {
    struct Owner {
        std::shared_ptr<os::LoopSignal> loop = std::make_shared<os::LoopSignal>();
        std::atomic<bool> stopping{false};
        int visits = 0;
    };
    for (int round = 0; round < 200; ++round) {
        auto* owner = new Owner;
        std::thread thread([owner, loop = owner->loop] {
            if (!loop->Enter()) return;
            while (!owner->stopping) ++owner->visits;
            loop->Leave();
        });
        if (round % 2 == 1) os::SleepMs(1);  // half of them inside the loop by now
        owner->stopping = true;
        owner->loop->Close();
        delete owner;
        thread.join();
    }
}

}  // namespace
