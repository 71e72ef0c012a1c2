#include "TimerThread.h"

#include <new>
#include <utility>

#include "os/ModuleLifetime.h"
#include "os/ModulePin.h"
#include "os/Thread.h"
#include "os/Tick.h"

namespace {

// Not locked: see CTimerThread::instance.
CTimerThread* theTimer = nullptr;

constexpr std::uint32_t kPassSpacingMs = 100;
constexpr std::uint32_t kStopGraceMs = 5000;
// How long letting go of a thread waits for an OnTimer under way to return.
constexpr std::uint32_t kRetireWaitMs = 250;

// The thread's loop. It sees only the shared state, never the object, which
// may be gone while a let-go thread is still in here.
int RunPasses(TimerThreadState& state) {
    if (!state.loop.Enter()) return 0;
    if (!state.loop.StopRequested()) {
        for (TimerTable::PassCounter pass = 0;; pass += kPassSpacingMs) {
            state.table.RunPass(pass);
            if (state.table.IsRetired()) break;
            os::SleepMs(kPassSpacingMs);
            if (state.loop.StopRequested() || state.table.IsRetired()) break;
        }
    }
    // An owner about to end the thread by force has asked it to park here.
    state.loop.Leave();
    return 0;
}

CTimerThread::Ending EndingAtUnload() {
    switch (os::CurrentUnloadKind()) {
        case os::UnloadKind::ProcessExit: return CTimerThread::Ending::ProcessExit;
        case os::UnloadKind::Unload: return CTimerThread::Ending::Unload;
        case os::UnloadKind::UnloadUnderLoaderLock: break;
    }
    return CTimerThread::Ending::UnloadUnderLoaderLock;
}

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
    theTimer->Stop(Ending::Release);
    delete theTimer;
    theTimer = nullptr;
}

void CTimerThread::destroyAtUnload() {
    if (theTimer == nullptr) return;
    if (theTimer->Stop(EndingAtUnload())) delete theTimer;
    theTimer = nullptr;
}

CTimerThread::CTimerThread(std::shared_ptr<TimerThreadState> state) : state_(std::move(state)) {}

CTimerThread::~CTimerThread() {
    state_->table.Retire(kRetireWaitMs);
    // Only a thread released from its own OnTimer (or never stopped) still runs
    // here; the thread base lets it go.
    if (IsRunning()) os::PinThisModule();
}

int CTimerThread::StartThread() {
    if (IsRunning()) return 0;
    return Start() >= 0 ? 0 : -1;
}

bool CTimerThread::Stop(Ending how) {
    os::LoopSignal& loop = state_->loop;
    if (IsCurrentThread()) {
        // From inside OnTimer: the thread can neither wait for nor end itself.
        loop.RequestStop();
        if (how == Ending::Release) return true;
        // An unload cannot pin the library now; the thread calls nothing more.
        state_->table.Retire(0);
        return false;
    }
    switch (how) {
        case Ending::Release:
            loop.RequestStop();
            if (!WaitForEnd(kStopGraceMs)) LetGo(true);
            break;
        case Ending::LetGo:
            loop.RequestStop();
            LetGo(true);
            break;
        case Ending::ProcessExit:
            loop.RequestStop();
            if (!WaitForEnd(kStopGraceMs)) LetGo(false);
            break;
        case Ending::Unload:
            loop.RequestStop();
            while (!WaitForEnd(kStopGraceMs)) {
            }
            break;
        case Ending::UnloadUnderLoaderLock:
            // Not waited for to its end: it would need the loader lock.
            loop.RequestPark();
            loop.Close(kStopGraceMs);
            state_->table.Retire(0);
            Kill();
            break;
    }
    return true;
}

void CTimerThread::LetGo(bool keepCodeLoaded) {
    // Retired first: a thread that comes back from OnTimer calls nothing more.
    state_->table.Retire(kRetireWaitMs);
    if (keepCodeLoaded && IsRunning() && !os::Thread::CanTerminate()) os::PinThisModule();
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
