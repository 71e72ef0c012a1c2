// SPDX-License-Identifier: MIT
#include "TimerThread.h"

#include <new>
#include <utility>

#include "IBaseMgrService.h"
#include "LastFailure.h"
#include "os/ModuleLifetime.h"
#include "os/Thread.h"
#include "os/Tick.h"

namespace {

// Not locked: see CTimerThread::instance.
CTimerThread* theTimer = nullptr;
// Released objects whose thread still runs on its own, from an OnTimer that
// outlasted the grace or that released the service itself. Kept rather than
// pinning the component, so that an unload still runs the unload hook, which
// waits for them as for the singleton. Not locked, like theTimer.
CTimerThread* letGo = nullptr;

constexpr std::uint32_t kPassSpacingMs = 100;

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

// "StopTimer(7): why", for GetLastFailure; built only when a call failed.
void RecordRefusal(const char* operation, const int* id, const char* why) noexcept {
    FailureText text;
    text.Add(operation);
    if (id != nullptr) text.Add("(").Add(*id).Add(")");
    RecordFailure(kBaseMgrTimerCallRefused, text.Add(": ").Add(why));
}

}  // namespace

CTimerThread* CTimerThread::instance(const TimerWaits& waits) {
    if (theTimer != nullptr) return theTimer;
    std::shared_ptr<TimerThreadState> state;
    try {
        state = std::make_shared<TimerThreadState>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    CTimerThread* timer = new (std::nothrow) CTimerThread(std::move(state), waits);
    if (timer == nullptr) return nullptr;
    theTimer = timer;
    // Handed out even when the thread did not start: the table still works.
    theTimer->StartThread();
    return theTimer;
}

void CTimerThread::destroy() {
    DisposeEnded();
    if (theTimer == nullptr) return;
    CTimerThread* timer = theTimer;
    theTimer = nullptr;
    timer->Stop(Ending::Release);
    Dispose(timer);
}

void CTimerThread::destroyAtUnload() {
    const Ending ending = EndingAtUnload();
    if (theTimer != nullptr && theTimer->Stop(ending)) delete theTimer;
    theTimer = nullptr;
    while (letGo != nullptr) {
        CTimerThread* timer = letGo;
        letGo = timer->nextLetGo_;
        if (timer->Stop(ending)) delete timer;
    }
}

void CTimerThread::Dispose(CTimerThread* timer) {
    if (!timer->IsRunning()) {
        delete timer;
        return;
    }
    timer->nextLetGo_ = letGo;
    letGo = timer;
}

void CTimerThread::DisposeEnded() {
    CTimerThread** link = &letGo;
    while (*link != nullptr) {
        CTimerThread* timer = *link;
        if (timer->IsRunning()) {
            link = &timer->nextLetGo_;
            continue;
        }
        *link = timer->nextLetGo_;
        delete timer;
    }
}

CTimerThread::CTimerThread(std::shared_ptr<TimerThreadState> state, const TimerWaits& waits)
    : state_(std::move(state)), waits_(waits) {}

CTimerThread::~CTimerThread() {
    // Every stop has retired the table or ended the thread by now; this is for
    // an object destroyed without one.
    state_->table.Retire(waits_.retireWaitMs);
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
        if (how == Ending::Release) {
            state_->table.Retire(waits_.retireWaitMs);
            return true;
        }
        // An unload cannot pin the library now; the thread calls nothing more.
        state_->table.Retire(0);
        return false;
    }
    switch (how) {
        case Ending::Release:
            loop.RequestStop();
            if (WaitForEnd(waits_.stopGraceMs)) break;
            // Retired first: a thread that comes back from OnTimer calls
            // nothing more.
            state_->table.Retire(waits_.retireWaitMs);
            if (os::Thread::CanTerminate()) Kill();
            break;
        case Ending::ProcessExit:
            loop.RequestStop();
            if (!WaitForEnd(waits_.stopGraceMs)) LetGo();
            break;
        case Ending::Unload:
            loop.RequestStop();
            while (!WaitForEnd(waits_.stopGraceMs)) {
            }
            break;
        case Ending::UnloadUnderLoaderLock:
            // Not waited for to its end: it would need the loader lock.
            loop.RequestPark();
            loop.Close(waits_.stopGraceMs);
            state_->table.Retire(0);
            Kill();
            break;
    }
    return true;
}

void CTimerThread::LetGo() {
    // Retired first: a thread that comes back from OnTimer calls nothing more.
    state_->table.Retire(waits_.retireWaitMs);
    Kill();
}

int CTimerThread::ThreadBody() {
    // Taken before ThreadStarted, while Start still keeps this object alive.
    const std::shared_ptr<TimerThreadState> state = state_;
    ThreadStarted();
    return RunPasses(*state);
}

int CTimerThread::SetCallback(ITimerCallback* callback) {
    const int result = state_->table.SetCallback(callback);
    if (result == -1) RecordRefusal("SetCallback", nullptr, "a null callback is refused");
    return result;
}

int CTimerThread::ClearCallback() {
    const int result = state_->table.ClearCallback();
    if (result == -1) RecordRefusal("ClearCallback", nullptr, "no callback was set");
    return result;
}

int CTimerThread::AddTimer(int count, int interval) {
    const int id = state_->table.AddTimer(count, interval);
    if (id != -1) return id;
    FailureText text;
    text.Add("AddTimer(").Add(count).Add(", ").Add(interval).Add("): ");
    if (interval <= 0) {
        RecordFailure(kBaseMgrTimerCallRefused, text.Add("the interval must be above 0 ms"));
    } else {
        RecordFailure(kBaseMgrTimerOutOfMemory, text.Add("out of memory for the timer (or every id is used)"));
    }
    return -1;
}

int CTimerThread::RemoveTimer(int id) {
    const int result = state_->table.RemoveTimer(id);
    if (result == -1) RecordRefusal("RemoveTimer", &id, "no timer has that id");
    return result;
}

int CTimerThread::StartTimer(int id) {
    const int result = state_->table.StartTimer(id);
    if (result == -1) RecordRefusal("StartTimer", &id, "no timer has that id");
    return result;
}

int CTimerThread::StopTimer(int id) {
    const int result = state_->table.StopTimer(id);
    if (result == -1) RecordRefusal("StopTimer", &id, "no running timer has that id");
    return result;
}
