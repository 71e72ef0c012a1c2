// The timer object: the process-wide timer service, and the thread that walks
// its table every 100 ms and reports due timers to the host's callback.
#ifndef BASEMGR_TIMERTHREAD_H
#define BASEMGR_TIMERTHREAD_H

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "ITimerService.h"
#include "JMutex.h"
#include "JThread.h"
#include "TimerTable.h"

// Everything the thread touches. The object and its thread share it, so a
// thread that is let go (killed, or released from inside OnTimer) and comes
// back later finds it still there; the last of the two frees it.
struct TimerThreadState {
    // Stop-flag mutex: guards stopRequested, and is never held together with
    // the table's locks.
    JMutex stopMutex;
    bool stopRequested = false;
    TimerTable table;
    // Park lock: guards parkRequested and parked; never held with another lock.
    // An owner that must end the thread by force asks it to wait, where its
    // loop ends, holding no lock, for the end.
    std::mutex parkMutex;
    std::condition_variable parkChanged;
    bool parkRequested = false;
    bool parked = false;
};

class CTimerThread : public JThread, public ITimerService {
public:
    // The singleton, created and its thread started on first use; null when
    // there is no memory. No lock: its only callers, GetTimerService and
    // ReleaseTimerService, are never called at the same time.
    static CTimerThread* instance();
    // Stops the singleton's thread, destroys the object and empties the
    // singleton; nothing when there is none.
    static void destroy();
    // destroy for the library's unload hook, which runs at an unload and, on
    // POSIX, at process exit:
    // - exit: nothing is unmapped, so the thread gets the 5000 ms grace and is
    //   then let go; the process ends around it.
    // - POSIX unload (dlclose): the code is unmapped next, and a library cannot
    //   be pinned while it is being closed, so the thread is waited for until
    //   it has ended, however long an OnTimer under way takes.
    // - Windows unload (under the loader lock, which an ending thread needs):
    //   the thread gets the grace to leave its pass and is ended where it then
    //   waits, holding nothing; past the grace it is ended inside OnTimer.
    //   Nothing is pinned: the library and its imports go together.
    // No callback is called after it returns.
    static void destroyAtUnload();

    // Calls no callback from now on; a thread that still runs is let go.
    ~CTimerThread() override;

    // 0 when the thread runs (started now or before); -1 when it did not start.
    virtual int StartThread();

    // Asks the thread to end after its current pass and the sleep after it,
    // waits up to 5000 ms, then kills it. Called from OnTimer on the thread
    // itself it neither waits nor kills: the thread ends once OnTimer returns.
    void StopThread();

    // StopThread in its steps, so that a caller that must never wait for
    // the thread (the loader lock) can ask and let go without the wait.
    void RequestStop();
    // True once the thread has ended; false when it still runs after the wait.
    bool WaitForThreadEnd(std::uint32_t milliseconds);
    // Kills the thread, or lets go of one that has ended, without waiting
    // beyond a short bound for a call under way (TimerTable::Retire); no
    // callback is called after this, and destruction then waits for nothing.
    void AbandonThread();

    int SetCallback(ITimerCallback* callback) override;
    int ClearCallback() override;
    int AddTimer(int count, int interval) override;
    int RemoveTimer(int id) override;
    int StartTimer(int id) override;
    int StopTimer(int id) override;

protected:
    int ThreadBody() override;

private:
    explicit CTimerThread(std::shared_ptr<TimerThreadState> state);

    // Asks the thread to stop and to wait where its loop ends; true once it
    // waits there (or has ended) within milliseconds.
    bool ParkThread(std::uint32_t milliseconds);

    std::shared_ptr<TimerThreadState> state_;
};

#endif
