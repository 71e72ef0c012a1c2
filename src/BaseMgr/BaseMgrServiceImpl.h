// SPDX-License-Identifier: MIT
// The service object: the one IBaseMgrService of the process.
#ifndef BASEMGR_BASEMGRSERVICEIMPL_H
#define BASEMGR_BASEMGRSERVICEIMPL_H

#include "IBaseMgrService.h"
#include "TimerWaits.h"
#include "os/Module.h"

class IMsgPumpService;
struct UserAgentSteps;

// The component loader's entry: a service object by component name, or null.
extern "C" {
typedef void* (*GetZorlixServiceFn)(const char* name, int reserved);
}

class CBaseMgrServiceImpl : public IBaseMgrService {
public:
    CBaseMgrServiceImpl();

    void AddRef() override;
    void Release() override;
    IBaseMgrSettings* GetSettings() override;
    ITimerService* GetTimerService() override;
    int ReleaseTimerService() override;
    int StartUA() override;
    int StopUA() override;
    int GetUAPort() override;
    int32_t GetLastFailure(char* text, int32_t size) override;
    const char* GetVersion() override;

    // The steps StartUA and StopUA take outside the component from now on;
    // the real ones until this is called. Only while the user agent is
    // stopped; steps must stay valid while the service uses them.
    void UseUserAgentSteps(const UserAgentSteps& steps) { steps_ = &steps; }

    // The bounds for the timer service that GetTimerService creates from now
    // on; the real ones until this is called. One already handed out keeps
    // its own.
    void UseTimerWaits(const TimerWaits& waits) { timerWaits_ = waits; }

    // Stops a started user agent, then destroys the settings and error-text
    // objects. Runs with the component mutex held.
    ~CBaseMgrServiceImpl() override;

private:
    // Obtains the settings object; sets the trace level on success.
    void Initialise();

    const UserAgentSteps* steps_;
    int initialised_ = 0;
    int started_ = 0;
    // The SIP port bound by the running user agent; 0 while it is stopped.
    int uaPort_ = 0;
    int referenceCount_ = 0;
    os::ModuleHandle loaderLibrary_ = nullptr;
    GetZorlixServiceFn loaderEntry_ = nullptr;
    IMsgPumpService* msgPump_ = nullptr;
    IBaseMgrSettings* settings_ = nullptr;
    ITimerService* timerService_ = nullptr;
    TimerWaits timerWaits_;
};

#endif
