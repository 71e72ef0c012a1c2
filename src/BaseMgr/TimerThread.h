// The timer object: the process-wide timer service, and the thread that walks
// its table every 100 ms and reports due timers to the host's callback.
#ifndef BASEMGR_TIMERTHREAD_H
#define BASEMGR_TIMERTHREAD_H

#include <cstdint>
#include <memory>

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
    // Kills the thread, or lets go of one that has ended, without waiting; no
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

    std::shared_ptr<TimerThreadState> state_;
};

#endif
