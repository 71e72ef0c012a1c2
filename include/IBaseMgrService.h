// The component's service object, as the host sees it.
//
// The host obtains it from the library's only export, GetBaseMgrService, which
// counts one reference per call; each reference is given back with Release.
// The slot order below is the binary contract with hosts: a new operation goes
// after the last one, before the destructor (docs/ABI.md).
#ifndef BASEMGR_IBASEMGRSERVICE_H
#define BASEMGR_IBASEMGRSERVICE_H

class IBaseMgrSettings;
class ITimerService;

class IBaseMgrService {
public:
    // Counts one reference (only on an initialised object).
    virtual void AddRef() = 0;
    // Gives back one reference; the last one destroys the object.
    virtual void Release() = 0;
    // The settings object, or null when it could not be created. Not counted;
    // valid until the service object is destroyed.
    virtual IBaseMgrSettings* GetSettings() = 0;
    // The process-wide timer service, created and started on first use; null
    // when it cannot be created. Not counted.
    virtual ITimerService* GetTimerService() = 0;
    // Stops the timer thread and destroys the timer service. Always 0.
    virtual int ReleaseTimerService() = 0;
    // 0 started, 1 already started, -1 a step failed.
    virtual int StartUA() = 0;
    // 0 stopped, 1 was not started.
    virtual int StopUA() = 0;

protected:
    // Only the component destroys the object (on the last Release or at unload).
    virtual ~IBaseMgrService() {}
};

// The export, found by name at run time: "GetBaseMgrService".
extern "C" {
typedef IBaseMgrService* (*GetBaseMgrServiceFn)();
}

#endif
