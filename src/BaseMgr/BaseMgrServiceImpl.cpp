#include "BaseMgrServiceImpl.h"

#include <new>

#include "BaseMgrSettingsImpl.h"
#include "CiMORVError.h"
#include "CiMORVTrace.h"
#include "JMutex.h"
#include "TimerThread.h"
#include "Trace.h"
#include "UserAgentSteps.h"
#include "os/ModuleLifetime.h"

namespace {

// The component mutex: recursive; guards theService and every reference count.
// Held through creation, initialisation and destruction of the service object.
JMutex componentMutex;

CBaseMgrServiceImpl* theService = nullptr;

constexpr int kServiceTraceLevel = 2;

// Unload with a service object still present destroys it, whatever its count.
// A timer thread that the host never released is stopped too: it would run on
// into this library's unmapped code.
void DestroyServiceAtUnload() {
    componentMutex.Lock();
    if (theService != nullptr) {
        delete theService;
        theService = nullptr;
    }
    componentMutex.Unlock();
    CTimerThread::destroyAtUnload(os::UnloadMayWaitForThreads());
}

// Defined after the mutex, so it runs before the mutex is destroyed.
os::UnloadHook unloadHook(&DestroyServiceAtUnload);

}  // namespace

extern "C" OS_EXPORT IBaseMgrService* GetBaseMgrService() {
    componentMutex.Lock();
    if (theService == nullptr) {
        theService = new (std::nothrow) CBaseMgrServiceImpl();
        if (theService == nullptr) {
            BASEMGR_TRACE(0, "BaseMgrService", "Not enough memory!");
            componentMutex.Unlock();
            return nullptr;
        }
    }
    theService->AddRef();
    componentMutex.Unlock();
    return theService;
}

CBaseMgrServiceImpl::CBaseMgrServiceImpl() : steps_(&RealUserAgentSteps()) { Initialise(); }

void CBaseMgrServiceImpl::Initialise() {
    settings_ = CBaseMgrSettingsImpl::instance();
    if (settings_ == nullptr) {
        BASEMGR_TRACE(0, "BaseMgr", "Not enough memory!");
        return;
    }
    CiMORVTrace::instance(std::string())->SetTraceLevel(kServiceTraceLevel);
    initialised_ = 1;
}

CBaseMgrServiceImpl::~CBaseMgrServiceImpl() {
    StopUA();
    CBaseMgrSettingsImpl::destroy();
    settings_ = nullptr;
    CiMORVError::destroy();
}

void CBaseMgrServiceImpl::AddRef() {
    componentMutex.Lock();
    if (initialised_ == 1) ++referenceCount_;
    componentMutex.Unlock();
}

void CBaseMgrServiceImpl::Release() {
    componentMutex.Lock();
    if (referenceCount_ > 0) {
        --referenceCount_;
        if (referenceCount_ == 0) {
            componentMutex.Lock();
            if (theService != nullptr) {
                delete theService;  // this object
                theService = nullptr;
            }
            componentMutex.Unlock();
        }
    }
    componentMutex.Unlock();
}

IBaseMgrSettings* CBaseMgrServiceImpl::GetSettings() { return settings_; }
