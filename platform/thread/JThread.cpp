// SPDX-License-Identifier: MIT
#include "JThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "os/ModulePin.h"

// What the running thread and its owner share; freed by whichever of the two
// lets go of it last.
struct JThread::Control {
    // Guards running and started; held only to read or write them.
    std::mutex mutex;
    std::condition_variable changed;
    bool running = true;   // the body has not returned and the thread was not killed
    bool started = false;  // ThreadStarted was called or the body returned
    std::atomic<int> holders{2};
    JThread* owner;

    explicit Control(JThread* thread) : owner(thread) {}

    void Drop() {
        if (holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
};

JThread::JThread() : control_(nullptr) {}

JThread::~JThread() {
    if (thread_.IsAttached()) {
        if (IsRunning() || thread_.IsCurrent()) {
            LetGo();
        } else {
            thread_.Join();  // the body has returned; this waits for the last few instructions only
        }
    }
    if (control_ != nullptr) control_->Drop();
}

int JThread::Start() {
    if (IsRunning()) return -1;
    thread_.Join();  // a thread whose body has returned
    if (control_ != nullptr) {
        control_->Drop();
        control_ = nullptr;
    }
    Control* control = new (std::nothrow) Control(this);
    if (control == nullptr) return -2;
    control_ = control;
    if (!thread_.Start(&JThread::Run, control)) {
        control_ = nullptr;
        delete control;
        return -2;
    }
    std::unique_lock<std::mutex> lock(control->mutex);
    control->changed.wait(lock, [control] { return control->started; });
    return 0;
}

void JThread::Run(void* parameter) {
    Control* control = static_cast<Control*>(parameter);
    // The owner is alive here: Start waits for ThreadStarted.
    control->owner->ThreadBody();
    {
        std::lock_guard<std::mutex> lock(control->mutex);
        control->running = false;
        control->started = true;
    }
    control->changed.notify_all();
    control->Drop();
}

void JThread::ThreadStarted() {
    Control* control = control_;
    if (control == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(control->mutex);
        control->started = true;
    }
    control->changed.notify_all();
}

bool JThread::IsRunning() {
    if (control_ == nullptr) return false;
    std::lock_guard<std::mutex> lock(control_->mutex);
    return control_->running;
}

bool JThread::WaitForEnd(std::uint32_t milliseconds) {
    if (control_ == nullptr) return true;
    std::unique_lock<std::mutex> lock(control_->mutex);
    Control* control = control_;
    return control->changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                     [control] { return !control->running; });
}

bool JThread::IsCurrentThread() { return thread_.IsCurrent(); }

int JThread::Kill() {
    Control* control = control_;
    if (control == nullptr) return -1;
    {
        std::lock_guard<std::mutex> lock(control->mutex);
        if (!control->running) {
            // The body has returned; let the rest go rather than wait for it.
            thread_.Detach();
            return -1;
        }
        control->running = false;
    }
    if (!thread_.Terminate()) LetGo();
    control_ = nullptr;
    control->Drop();  // a terminated thread never drops its share: a small, deliberate leak
    return 0;
}

void JThread::LetGo() {
    // The thread still runs this library's code; it must stay mapped.
    os::PinThisModule();
    thread_.Detach();
}
