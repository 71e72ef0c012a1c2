// SPDX-License-Identifier: MIT
// The process-wide timer service, handed out by IBaseMgrService::GetTimerService.
//
// Exactly six operations in this slot order and no destructor: the host gives
// the service back through IBaseMgrService::ReleaseTimerService, after which
// this pointer dangles: a call through it reads freed memory.
//
// Threads: every operation may be called from any threads at the same time,
// and from inside OnTimer. An operation from another thread waits while an
// OnTimer call runs (see ITimerCallback). Once SetCallback or ClearCallback
// has returned, the callback it replaced is not called again: called from
// another thread, each waits for a call under way to return.
#ifndef BASEMGR_ITIMERSERVICE_H
#define BASEMGR_ITIMERSERVICE_H

class ITimerCallback;

class ITimerService {
public:
    // 0 stored (replacing any earlier callback); -1 for null.
    virtual int SetCallback(ITimerCallback* callback) = 0;
    // 0 cleared; -1 when none was set.
    virtual int ClearCallback() = 0;
    // The new, stopped timer's id (1, 2, 3, ... never reused); -1 when refused.
    virtual int AddTimer(int count, int interval) = 0;
    // 0 removed; -1 unknown id.
    virtual int RemoveTimer(int id) = 0;
    // 0 started (or restarted); -1 unknown id.
    virtual int StartTimer(int id) = 0;
    // 0 stopped; -1 when no running timer has that id.
    virtual int StopTimer(int id) = 0;

protected:
    ~ITimerService() {}
};

#endif
