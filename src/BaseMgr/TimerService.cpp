// SPDX-License-Identifier: MIT
#include "BaseMgrServiceImpl.h"
#include "LastFailure.h"
#include "TimerThread.h"

ITimerService* CBaseMgrServiceImpl::GetTimerService() {
    if (timerService_ != nullptr) return timerService_;
    CTimerThread* timer = CTimerThread::instance(timerWaits_);
    if (timer == nullptr) {
        FailureText text;
        RecordFailure(kBaseMgrTimerOutOfMemory, text.Add("GetTimerService: out of memory for the timer service"));
        return nullptr;  // a later call asks again
    }
    if (!timer->IsRunning()) {
        // Handed out all the same: its timers are kept, but none reports.
        FailureText text;
        RecordFailure(kBaseMgrTimerThreadNotStarted,
                      text.Add("GetTimerService: the timer thread could not be started; no timer will report"));
    }
    timerService_ = timer;
    return timerService_;
}

int CBaseMgrServiceImpl::ReleaseTimerService() {
    // Also frees earlier released timers whose threads have since ended.
    CTimerThread::destroy();
    timerService_ = nullptr;
    return 0;
}
