// The component's service object, as the host sees it.
//
// The host obtains it from the library's only export, GetBaseMgrService, which
// counts one reference per call; each reference is given back with Release.
// The slot order below is the binary contract with hosts: a new operation goes
// after the last one, before the destructor (docs/ABI.md).
//
// Threads: GetBaseMgrService, AddRef and Release may be called from any
// threads at the same time (one lock of the component serialises them), and
// GetSettings too (it takes no lock). GetTimerService and ReleaseTimerService
// take no lock: never call them at the same time as each other. StartUA and
// StopUA take no lock either: never at the same time as each other, and
// GetUAPort (no lock) never at the same time as either of them. No call may
// overlap the Release (or the unload) that destroys the object; after the
// last Release the pointer dangles, and any call through it, a second
// Release included, reads freed memory.
//
// Unload and exit with the timer service never released: the thread is
// stopped before the object is destroyed, and no OnTimer begins once the
// unload has returned. At process exit on POSIX an OnTimer under way gets
// 5000 ms, then the thread is let go and the exit goes on. At dlclose it is
// waited for until it returns, so it must not wait for the unloading thread
// or for the loader (dlsym, dlopen). At FreeLibrary it gets 5000 ms to
// return, then its thread is ended.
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
    // Stops the timer thread and destroys the timer service: every pointer
    // GetTimerService gave dangles afterwards. Always 0.
    virtual int ReleaseTimerService() = 0;
    // 0 started, 1 already started, -1 a step failed.
    virtual int StartUA() = 0;
    // 0 stopped, 1 was not started.
    virtual int StopUA() = 0;
    // The SIP port the running user agent listens on (StartUA searches upward
    // from the configured SIP local port, which may be taken); 0 while the
    // user agent is stopped. Since 1.1.0.
    virtual int GetUAPort() = 0;

protected:
    // Only the component destroys the object (on the last Release or at unload).
    virtual ~IBaseMgrService() {}
};

// The export, found by name at run time: "GetBaseMgrService".
extern "C" {
typedef IBaseMgrService* (*GetBaseMgrServiceFn)();
}

#endif
