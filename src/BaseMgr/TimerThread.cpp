#include "TimerThread.h"

#include <new>
#include <utility>

#include "os/ModulePin.h"
#include "os/Tick.h"

namespace {

// Not locked: see CTimerThread::instance.
CTimerThread* theTimer = nullptr;

constexpr std::uint32_t kPassSpacingMs = 100;
constexpr std::uint32_t kStopGraceMs = 5000;

bool StopRequested(TimerThreadState& state) {
    state.stopMutex.Lock();
    const bool stop = state.stopRequested;
    state.stopMutex.Unlock();
    return stop;
}

// The thread's loop. It sees only the shared state, never the object, which
// may be gone while a let-go thread is still in here.
int RunPasses(TimerThreadState& state) {
    if (StopRequested(state)) return 0;
    for (TimerTable::PassCounter pass = 0;; pass += kPassSpacingMs) {
        state.table.RunPass(pass);
        if (state.table.IsRetired()) return 0;
        os::SleepMs(kPassSpacingMs);
        if (StopRequested(state) || state.table.IsRetired()) return 0;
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

CTimerThread::CTimerThread(std::shared_ptr<TimerThreadState> state) : state_(std::move(state)) {}

CTimerThread::~CTimerThread() {
    state_->table.Retire();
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
    state_->table.Retire();
    if (IsRunning()) PinComponent();
    Kill();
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
