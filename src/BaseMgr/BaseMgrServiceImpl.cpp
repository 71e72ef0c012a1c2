// SPDX-License-Identifier: MIT
#include "BaseMgrServiceImpl.h"

#include <new>

#include "BaseMgrSettingsImpl.h"
#include "CiMORVError.h"
#include "CiMORVTrace.h"
#include "JMutex.h"
#include "LastFailure.h"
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

// Unload or exit with a service object still present destroys it, whatever
// its count. A timer thread that the host never released is stopped first: an
// OnTimer under way may still use the service object, and the thread would
// run on into this library's unmapped code.
void DestroyServiceAtUnload() {
    CTimerThread::destroyAtUnload();
    componentMutex.Lock();
    if (theService != nullptr) {
        delete theService;
        theService = nullptr;
    }
    componentMutex.Unlock();
    // The threads' failure records go with the code; at exit other threads
    // may still be failing calls, and nothing is unmapped.
    if (os::CurrentUnloadKind() != os::UnloadKind::ProcessExit) ReleaseFailureRecords();
}

// Defined after the mutex, so it runs before the mutex is destroyed.
os::UnloadHook unloadHook(&DestroyServiceAtUnload);

}  // namespace

extern "C" OS_EXPORT IBaseMgrService* GetBaseMgrService() {
    componentMutex.Lock();
    if (theService == nullptr) {
        try {
            theService = new (std::nothrow) CBaseMgrServiceImpl();
        } catch (const std::bad_alloc&) {
            // From a library the initialisation calls: the same result as our own.
            theService = nullptr;
        }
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

CBaseMgrServiceImpl::CBaseMgrServiceImpl() : steps_(&RealUserAgentSteps()) {
    // A new object has seen no failure, whatever an earlier one recorded.
    ClearFailure();
    Initialise();
}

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
    // The whole destruction runs under the mutex, StopUA included.
    if (referenceCount_ > 0 && --referenceCount_ == 0) {
        delete theService;  // this object: only the initialised singleton is counted
        theService = nullptr;
    }
    componentMutex.Unlock();
}

IBaseMgrSettings* CBaseMgrServiceImpl::GetSettings() { return settings_; }

int32_t CBaseMgrServiceImpl::GetLastFailure(char* text, int32_t size) { return LastFailure(text, size); }

// A literal: it lives in the library's image, so it outlives the object.
const char* CBaseMgrServiceImpl::GetVersion() { return BASEMGR_VERSION; }
