#include "BaseMgrServiceImpl.h"

// The timer service is not built yet.
ITimerService* CBaseMgrServiceImpl::GetTimerService() { return timerService_; }

int CBaseMgrServiceImpl::ReleaseTimerService() {
    timerService_ = nullptr;
    return 0;
}
