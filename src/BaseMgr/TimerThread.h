// SPDX-License-Identifier: MIT
// The timer object: the process-wide timer service, and the thread that walks
// its table every 100 ms and reports due timers to the host's callback.
#ifndef BASEMGR_TIMERTHREAD_H
#define BASEMGR_TIMERTHREAD_H

#include <memory>

#include "ITimerService.h"
#include "JThread.h"
#include "TimerTable.h"
#include "TimerWaits.h"
#include "os/LoopSignal.h"

// Everything the thread touches. The object and its thread share it, so a
// thread that is let go (killed, or released from inside OnTimer) and comes
// back later finds it still there; the last of the two frees it.
struct TimerThreadState {
    // The stop request, and where the thread says it is out of its loop.
    os::LoopSignal loop;
    TimerTable table;
};

class CTimerThread : public JThread, public ITimerService {
public:
    // The singleton, created and its thread started on first use; null when
    // there is no memory. waits are the bounds of a singleton this call
    // creates; one that exists keeps its own. No lock: its only callers,
    // GetTimerService and ReleaseTimerService, are never called at the same
    // time.
    static CTimerThread* instance(const TimerWaits& waits = TimerWaits());
    // Stops the singleton's thread (Ending::Release), destroys the object
    // and empties the singleton; nothing when there is none.
    static void destroy();
    // destroy for the library's unload hook, with the ending the unload
    // allows (see Stop). No callback is called after it returns.
    static void destroyAtUnload();

    // Calls no callback from now on.
    ~CTimerThread() override;

    // 0 when the thread runs (started now or before); -1 when it did not start.
    virtual int StartThread();

    // How the thread is brought out of its loop: the host's release, and one
    // for each row of the exit-and-unload table (docs/ARCHITECTURE.md, "Exit
    // and unload"), which says what the thread gets in each.
    enum class Ending {
        // Asked to end after its current pass and the sleep after it; waited
        // for up to the grace (TimerWaits), then retired and ended (Windows) or left to end
        // by itself (POSIX), the object kept until it has, so that an unload
        // can still wait for it.
        Release,
        ProcessExit,            // POSIX exit
        Unload,                 // POSIX dlclose
        UnloadUnderLoaderLock,  // Windows FreeLibrary
    };
    // Stops the thread as how says. No callback is called after it returns,
    // except from the OnTimer under way when it is called from that OnTimer:
    // the thread then ends once OnTimer returns. False when the object must
    // be left as it is (unloaded from inside OnTimer: destroying it would call
    // through the thread's own frame); true when it may be destroyed.
    bool Stop(Ending how);

    int SetCallback(ITimerCallback* callback) override;
    int ClearCallback() override;
    int AddTimer(int count, int interval) override;
    int RemoveTimer(int id) override;
    int StartTimer(int id) override;
    int StopTimer(int id) override;

protected:
    int ThreadBody() override;

private:
    CTimerThread(std::shared_ptr<TimerThreadState> state, const TimerWaits& waits);

    // Destroys an object whose thread has ended; keeps one whose thread
    // still runs (see Ending::Release) among the let-go ones.
    static void Dispose(CTimerThread* timer);
    // Destroys the let-go objects whose thread has ended since.
    static void DisposeEnded();

    // At process exit: retires the table, then ends the thread where the
    // system can, or lets it go with the process ending around it.
    void LetGo();

    std::shared_ptr<TimerThreadState> state_;
    const TimerWaits waits_;
    // The next let-go object: a list without allocation.
    CTimerThread* nextLetGo_ = nullptr;
};

#endif
