// SPDX-License-Identifier: MIT
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "IMsgPumpService.h"
#include "os/Export.h"
#include "os/LoopSignal.h"
#include "os/ModulePin.h"

namespace {

constexpr int kDone = 0;
constexpr int kAlreadyInState = 1;
constexpr int kFailed = -1;

class CMsgPumpService final : public IMsgPumpService {
public:
    CMsgPumpService() = default;

    int PostWork(MsgPumpWork work, void* context) override;
    void Release() override;
    int StartPump() override;
    int StopPump() override;

private:
    ~CMsgPumpService() = default;

    struct Item {
        MsgPumpWork work;
        void* context;
    };

    // The thread's routine, a plain function: until it has entered, self may
    // be gone, and calling a member through it would already touch it.
    static void ThreadMain(CMsgPumpService* self, std::shared_ptr<os::LoopSignal> loop);
    void Run();

    // Serialises StartPump and StopPump; taken before queueMutex_, never after.
    std::mutex controlMutex_;
    std::thread thread_;
    // The pump thread's id while it runs, so StopPump can refuse to wait for itself.
    std::atomic<std::thread::id> pumpThread_{};
    // Where the thread says that it has entered its loop and left it.
    // StopPump waits for that, never for the thread's end: on Windows it may
    // run inside DllMain (see os::LoopSignal).
    std::shared_ptr<os::LoopSignal> loop_;

    // Guards queue_ and stopping_.
    std::mutex queueMutex_;
    std::condition_variable wake_;
    std::deque<Item> queue_;
    bool stopping_ = false;
};

int CMsgPumpService::PostWork(MsgPumpWork work, void* context) {
    if (work == nullptr) return kFailed;
    try {
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            queue_.push_back(Item{work, context});
        }
        wake_.notify_one();
        return kDone;
    } catch (...) {
        return kFailed;  // no memory for the queue entry
    }
}

void CMsgPumpService::Release() {
    StopPump();
    delete this;
}

int CMsgPumpService::StartPump() {
    std::lock_guard<std::mutex> control(controlMutex_);
    if (thread_.joinable()) return kAlreadyInState;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        stopping_ = false;
    }
    try {
        loop_ = std::make_shared<os::LoopSignal>();
        // The thread may still be on its way out after StopPump has returned,
        // so its code stays loaded for good.
        os::PinThisModule();
        thread_ = std::thread(&CMsgPumpService::ThreadMain, this, loop_);
    } catch (...) {
        loop_.reset();
        return kFailed;
    }
    return kDone;
}

int CMsgPumpService::StopPump() {
    if (pumpThread_.load() == std::this_thread::get_id()) return kFailed;
    std::lock_guard<std::mutex> control(controlMutex_);
    if (!thread_.joinable()) return kAlreadyInState;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    loop_->Close();
    loop_.reset();
    thread_.detach();
    return kDone;
}

void CMsgPumpService::ThreadMain(CMsgPumpService* self, std::shared_ptr<os::LoopSignal> loop) {
    if (!loop->Enter()) return;
    self->Run();
    loop->Leave();
}

void CMsgPumpService::Run() {
    pumpThread_.store(std::this_thread::get_id());
    std::unique_lock<std::mutex> lock(queueMutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) break;
        const Item item = queue_.front();
        queue_.pop_front();
        lock.unlock();
        try {
            item.work(item.context);
        } catch (...) {
            // A failing work item must not end the pump.
        }
        lock.lock();
    }
    lock.unlock();
    pumpThread_.store(std::thread::id());
}

}  // namespace

extern "C" OS_EXPORT IMsgPumpService* CreateMsgPumpService() {
    try {
        return new (std::nothrow) CMsgPumpService();
    } catch (...) {
        return nullptr;  // the queue's first block could not be had
    }
}
