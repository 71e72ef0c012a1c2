// SPDX-License-Identifier: MIT
// The component loader and the message pump it hands out, loaded at run time
// as the component loads them.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "IMsgPumpService.h"
#include "TestProgramFolder.h"
#include "os/Module.h"

namespace {

using GetZorlixServiceFn = void* (*)(const char*, int);

class MsgPump : public ::testing::Test {
protected:
    void SetUp() override {
        loader_ = os::LoadSiblingLibrary("ZorlixServiceEntry.dll", AddressInTestProgram());
        ASSERT_NE(loader_, nullptr);
        entry_ = reinterpret_cast<GetZorlixServiceFn>(os::FindExport(loader_, "GetZorlixService"));
        ASSERT_NE(entry_, nullptr);
        pump_ = static_cast<IMsgPumpService*>(entry_("ServiceMsgPump", 0));
        ASSERT_NE(pump_, nullptr);
    }
    void TearDown() override {
        if (pump_ != nullptr) pump_->Release();
        os::FreeLibraryHandle(loader_);
    }

    // Work that records its number and thread, in the order run.
    struct Recorder {
        std::mutex mutex;  // guards every member below
        std::condition_variable changed;
        std::vector<int> order;
        std::vector<std::thread::id> threads;
        IMsgPumpService* pump = nullptr;
        int stopResult = 0;

        bool WaitFor(std::size_t count) {
            std::unique_lock<std::mutex> lock(mutex);
            return changed.wait_for(lock, std::chrono::seconds(20), [&] { return order.size() >= count; });
        }
    };
    struct Item {
        Recorder* recorder;
        int number;
    };
    static void Record(void* context) {
        auto* item = static_cast<Item*>(context);
        std::lock_guard<std::mutex> lock(item->recorder->mutex);
        item->recorder->order.push_back(item->number);
        item->recorder->threads.push_back(std::this_thread::get_id());
        item->recorder->changed.notify_all();
    }

    os::ModuleHandle loader_ = nullptr;
    GetZorlixServiceFn entry_ = nullptr;
    IMsgPumpService* pump_ = nullptr;
};

TEST_F(MsgPump, LoaderKnowsOnlyTheMessagePump) {
    EXPECT_EQ(entry_("ServiceOther", 0), nullptr);
    EXPECT_EQ(entry_("servicemsgpump", 0), nullptr);
    EXPECT_EQ(entry_(nullptr, 0), nullptr);
    // Each request is a new object.
    auto* second = static_cast<IMsgPumpService*>(entry_("ServiceMsgPump", 0));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, pump_);
    second->Release();
}

TEST_F(MsgPump, RunsQueuedWorkInOrderOnItsOwnThread) {
    Recorder recorder;
    std::vector<Item> items;
    for (int i = 0; i < 200; ++i) items.push_back(Item{&recorder, i});
    // Half queued before the start, half while running.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(pump_->PostWork(&Record, &items[i]), 0);
    EXPECT_EQ(pump_->StartPump(), 0);
    EXPECT_EQ(pump_->StartPump(), 1);
    for (int i = 100; i < 200; ++i) ASSERT_EQ(pump_->PostWork(&Record, &items[i]), 0);
    ASSERT_TRUE(recorder.WaitFor(200));

    std::lock_guard<std::mutex> lock(recorder.mutex);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(recorder.order[i], i);
    for (const std::thread::id& id : recorder.threads) {
        EXPECT_NE(id, std::this_thread::get_id());
        EXPECT_EQ(id, recorder.threads[0]);
    }
    EXPECT_EQ(pump_->PostWork(nullptr, nullptr), -1);
}

// Each item is posted only after the one before it has run, so the pump is
// idle, waiting, every time work arrives.
TEST_F(MsgPump, WorkPostedToAnIdlePumpRuns) {
    Recorder recorder;
    std::vector<Item> items;
    for (int i = 0; i < 20; ++i) items.push_back(Item{&recorder, i});
    ASSERT_EQ(pump_->StartPump(), 0);
    for (int i = 0; i < 20; ++i) {
        // Time for the pump to go back to its wait after the last item.
        std::this_thread::sleep_for(std::chrono::milliseconds(i % 2 == 0 ? 20 : 0));
        ASSERT_EQ(pump_->PostWork(&Record, &items[i]), 0);
        ASSERT_TRUE(recorder.WaitFor(static_cast<std::size_t>(i) + 1)) << "item " << i << " never ran";
    }
    std::lock_guard<std::mutex> lock(recorder.mutex);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(recorder.order[i], i);
}

TEST_F(MsgPump, StopJoinsAndLeavesQueuedWorkForTheNextStart) {
    Recorder recorder;
    Item first{&recorder, 1};
    Item second{&recorder, 2};
    EXPECT_EQ(pump_->StopPump(), 1) << "not running";
    ASSERT_EQ(pump_->StartPump(), 0);
    ASSERT_EQ(pump_->PostWork(&Record, &first), 0);
    ASSERT_TRUE(recorder.WaitFor(1));
    EXPECT_EQ(pump_->StopPump(), 0);

    // Stopped: nothing runs the queue until the next start.
    ASSERT_EQ(pump_->PostWork(&Record, &second), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    {
        std::lock_guard<std::mutex> lock(recorder.mutex);
        EXPECT_EQ(recorder.order.size(), 1u);
    }
    ASSERT_EQ(pump_->StartPump(), 0);
    ASSERT_TRUE(recorder.WaitFor(2));
    // Release stops a running pump.
}

// A stop or a release that comes before the pump's thread has begun does not
// wait for it, and the thread then never touches the service (sanitizer
// builds would report a touch of a released one); queued work waits for the
// start whose thread does run.
TEST_F(MsgPump, StopOrReleaseRightAfterStartLeavesNothingBehind) {
    for (int round = 0; round < 100; ++round) {
        auto* other = static_cast<IMsgPumpService*>(entry_("ServiceMsgPump", 0));
        ASSERT_NE(other, nullptr);
        ASSERT_EQ(other->StartPump(), 0);
        other->Release();
    }

    Recorder recorder;
    Item item{&recorder, 1};
    ASSERT_EQ(pump_->PostWork(&Record, &item), 0);
    for (int round = 0; round < 100; ++round) {
        ASSERT_EQ(pump_->StartPump(), 0) << "round " << round;
        ASSERT_EQ(pump_->StopPump(), 0) << "round " << round;
    }
    {
        std::lock_guard<std::mutex> lock(recorder.mutex);
        EXPECT_LE(recorder.order.size(), 1u) << "the one item ran twice";
    }
    ASSERT_EQ(pump_->StartPump(), 0);
    ASSERT_TRUE(recorder.WaitFor(1));
    EXPECT_EQ(pump_->StopPump(), 0);
    std::lock_guard<std::mutex> lock(recorder.mutex);
    EXPECT_EQ(recorder.order.size(), 1u);
}

TEST_F(MsgPump, StopFromItsOwnWorkIsRefused) {
    Recorder recorder;
    recorder.pump = pump_;
    Item last{&recorder, 1};
    ASSERT_EQ(pump_->PostWork(
                  [](void* context) {
                      auto* self = static_cast<Recorder*>(context);
                      const int result = self->pump->StopPump();
                      std::lock_guard<std::mutex> lock(self->mutex);
                      self->stopResult = result;
                  },
                  &recorder),
              0);
    ASSERT_EQ(pump_->PostWork(&Record, &last), 0);
    ASSERT_EQ(pump_->StartPump(), 0);
    ASSERT_TRUE(recorder.WaitFor(1)) << "the pump stopped itself";
    std::lock_guard<std::mutex> lock(recorder.mutex);
    EXPECT_EQ(recorder.stopResult, -1);
}

}  // namespace
