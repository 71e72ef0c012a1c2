/*
 * Keeps the timer singleton for the service from the first successful request until its release.
 */
#include "BaseMgrServiceImpl.h"
#include "TimerThread.h"

ITimerService* CBaseMgrServiceImpl::GetTimerService() {
    if (timerService_ != nullptr) return timerService_;
    CTimerThread* timer = CTimerThread::instance(timerWaits_);
    if (timer == nullptr) return nullptr;  // a later call asks again
    timerService_ = timer;
    return timerService_;
}

int CBaseMgrServiceImpl::ReleaseTimerService() {
    // Also frees earlier released timers whose threads have since ended.
    CTimerThread::destroy();
    timerService_ = nullptr;
    return 0;
}
