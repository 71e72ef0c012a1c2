// SPDX-License-Identifier: MIT
// The host's timer callback. Called on the component's timer thread, one call
// at a time, with the timer service's two locks held (the table lock, then
// the callback lock; both re-entrant): it may call any ITimerService
// operation, while timer operations from other threads wait until it
// returns. So it must not wait for a host thread that may be inside a timer
// operation. An exception it throws ends at the call, with one trace line at
// error level, and the pass goes on.
// Hosts implement it, so it never changes: the component would call a slot
// that a host built earlier does not have.
#ifndef BASEMGR_ITIMERCALLBACK_H
#define BASEMGR_ITIMERCALLBACK_H

class ITimerCallback {
public:
    // total: whole periods the timer has run (its count plus the current run);
    // id: the timer's id. The result is ignored.
    virtual int OnTimer(int total, int id) = 0;

protected:
    ~ITimerCallback() {}
};

#endif
