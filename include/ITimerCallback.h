// The host's timer callback. Called on the timer thread, with the timer
// service's locks held; it may call any ITimerService operation. Hosts
// implement it, so it never changes: the component would call a slot that a
// host built earlier does not have.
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
