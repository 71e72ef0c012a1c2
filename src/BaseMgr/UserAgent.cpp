#include "BaseMgrServiceImpl.h"

// The user agent is not built yet.
int CBaseMgrServiceImpl::StartUA() { return -1; }

int CBaseMgrServiceImpl::StopUA() {
    if (started_ == 0) return 1;
    started_ = 0;
    return 0;
}
