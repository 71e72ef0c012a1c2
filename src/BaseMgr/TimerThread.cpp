#include "TimerThread.h"

#include <chrono>
#include <new>
#include <utility>

#include "os/ModuleLifetime.h"
#include "os/Thread.h"

#include "os/ModulePin.h"
#include "os/Tick.h"

namespace {

// Not locked: see CTimerThread::instance.
CTimerThread* theTimer = nullptr;

constexpr std::uint32_t kPassSpacingMs = 100;
constexpr std::uint32_t kStopGraceMs = 5000;
// How long letting go of a thread waits for an OnTimer under way to return.
constexpr std::uint32_t kRetireWaitMs = 250;

bool StopRequested(TimerThreadState& state) {
    state.stopMutex.Lock();
    const bool stop = state.stopRequested;
    state.stopMutex.Unlock();
    return stop;
}

// Where the loop ends. An owner about to end the thread by force has asked
// it to wait here, in a bare system sleep, holding no lock of ours, the
// runtime's or the host's.
int LeaveLoop(TimerThreadState& state) {
    {
        std::lock_guard<std::mutex> lock(state.parkMutex);
        if (!state.parkRequested) return 0;
        state.parked = true;
    }
    state.parkChanged.notify_all();
    for (;;) os::SleepMs(kPassSpacingMs);
}

// The thread's loop. It sees only the shared state, never the object, which
// may be gone while a let-go thread is still in here.
int RunPasses(TimerThreadState& state) {
    if (StopRequested(state)) return LeaveLoop(state);
    for (TimerTable::PassCounter pass = 0;; pass += kPassSpacingMs) {
        state.table.RunPass(pass);
        if (state.table.IsRetired()) return LeaveLoop(state);
        os::SleepMs(kPassSpacingMs);
        if (StopRequested(state) || state.table.IsRetired()) return LeaveLoop(state);
    }
}

// A let-go thread still runs this component's code: keep it mapped.
void PinComponent() { os::PinModuleOf(reinterpret_cast<const void*>(&RunPasses)); }

}  // namespace

CTimerThread* CTimerThread::instance() {
    if (theTimer != nullptr) return theTimer;
    std::shared_ptr<TimerThreadState> state;
    try {
        state = std::make_shared<TimerThreadState>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    CTimerThread* timer = new (std::nothrow) CTimerThread(std::move(state));
    if (timer == nullptr) return nullptr;
    theTimer = timer;
    // Handed out even when the thread did not start: the table still works.
    theTimer->StartThread();
    return theTimer;
}

void CTimerThread::destroy() {
    if (theTimer == nullptr) return;
    theTimer->StopThread();
    delete theTimer;
    theTimer = nullptr;
}

void CTimerThread::destroyAtUnload() {
    if (theTimer == nullptr) return;
    CTimerThread* timer = theTimer;
    if (timer->IsCurrentThread()) {
        // Unloaded from inside OnTimer: the thread can neither wait for nor
        // end itself, and the library cannot be pinned now. It calls nothing
        // more; the object is left as it is, since destroying it would try.
        timer->RequestStop();
        timer->state_->table.Retire(0);
        theTimer = nullptr;
        return;
    }
    if (os::UnloadIsProcessExit()) {
        timer->RequestStop();
        if (!timer->WaitForThreadEnd(kStopGraceMs)) {
            timer->state_->table.Retire(kRetireWaitMs);
            timer->Kill();  // let go; exit unmaps nothing under it
        }
    } else if (os::UnloadMayWaitForThreads()) {
        timer->RequestStop();
        while (!timer->WaitForThreadEnd(kStopGraceMs)) {
        }
    } else {
        timer->ParkThread(kStopGraceMs);
        timer->state_->table.Retire(0);
        timer->Kill();
    }
    delete timer;
    theTimer = nullptr;
}

CTimerThread::CTimerThread(std::shared_ptr<TimerThreadState> state) : state_(std::move(state)) {}

CTimerThread::~CTimerThread() {
    state_->table.Retire(kRetireWaitMs);
    // Only a thread released from its own OnTimer (or never stopped) still runs
    // here; the thread base lets it go.
    if (IsRunning()) PinComponent();
}

int CTimerThread::StartThread() {
    if (IsRunning()) return 0;
    if (!state_->stopMutex.initialized) return -1;
    state_->stopRequested = false;  // no thread runs: no lock needed
    return Start() >= 0 ? 0 : -1;
}

void CTimerThread::StopThread() {
    if (!IsRunning()) return;
    RequestStop();
    if (IsCurrentThread()) return;
    if (!WaitForThreadEnd(kStopGraceMs)) AbandonThread();
}

void CTimerThread::RequestStop() {
    state_->stopMutex.Lock();
    state_->stopRequested = true;
    state_->stopMutex.Unlock();
}

bool CTimerThread::WaitForThreadEnd(std::uint32_t milliseconds) {
    const std::uint32_t begin = os::TickCount();
    while (IsRunning()) {
        if (os::TickCount() - begin >= milliseconds) return false;
        os::SleepMs(1);
    }
    return true;
}

void CTimerThread::AbandonThread() {
    // Retired first: a thread that comes back from OnTimer calls nothing more.
    state_->table.Retire(kRetireWaitMs);
    // A thread that is let go rather than ended runs on in this code.
    if (IsRunning() && !os::Thread::CanTerminate()) PinComponent();
    Kill();
}

bool CTimerThread::ParkThread(std::uint32_t milliseconds) {
    {
        std::lock_guard<std::mutex> lock(state_->parkMutex);
        state_->parkRequested = true;
    }
    RequestStop();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock<std::mutex> lock(state_->parkMutex);
    // The thread's end is not signalled here; it is looked at now and then.
    while (!state_->parked && IsRunning()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        state_->parkChanged.wait_for(lock, std::chrono::milliseconds(kPassSpacingMs / 10));
    }
    return true;
}

int CTimerThread::ThreadBody() {
    // Taken before ThreadStarted, while Start still keeps this object alive.
    const std::shared_ptr<TimerThreadState> state = state_;
    ThreadStarted();
    return RunPasses(*state);
}

int CTimerThread::SetCallback(ITimerCallback* callback) { return state_->table.SetCallback(callback); }
int CTimerThread::ClearCallback() { return state_->table.ClearCallback(); }
int CTimerThread::AddTimer(int count, int interval) { return state_->table.AddTimer(count, interval); }
int CTimerThread::RemoveTimer(int id) { return state_->table.RemoveTimer(id); }
int CTimerThread::StartTimer(int id) { return state_->table.StartTimer(id); }
int CTimerThread::StopTimer(int id) { return state_->table.StopTimer(id); }
