// SPDX-License-Identifier: MIT
// The component's service object, as the host sees it.
//
// The host obtains it from the library's only export, GetBaseMgrService, which
// counts one reference per call; each reference is given back with Release.
// The slot order below is the binary contract with hosts: a new operation goes
// after the last one, before the destructor (docs/ABI.md).
//
// Threads: GetBaseMgrService, AddRef and Release may be called from any
// threads at the same time (one lock of the component serialises them), and
// GetSettings and GetVersion too (they take no lock). GetTimerService and
// ReleaseTimerService take no lock: never call them at the same time as each
// other. StartUA and StopUA take no lock either: never at the same time as
// each other, and GetUAPort never at the same time as either of them.
// GetLastFailure may be called from any thread at any time: it reads the
// calling thread's record. No call may overlap the Release (or the unload)
// that destroys the object; after the last Release the pointer dangles, and
// any call through it, a second Release included, reads freed memory.
//
// Unload and exit with the timer service never released: the thread is
// stopped before the object is destroyed, and no OnTimer begins once the
// unload has returned. What an OnTimer under way gets at exit, at dlclose and
// at FreeLibrary is the table of docs/ARCHITECTURE.md, "Exit and unload"; an
// OnTimer that a dlclose waits for must not wait for the unloading thread or
// for the loader (dlsym, dlopen).
#ifndef BASEMGR_IBASEMGRSERVICE_H
#define BASEMGR_IBASEMGRSERVICE_H

#include <stdint.h>

// The version of these headers, which the component built from them gives
// from GetVersion: a host compares what it was built against with what it
// loaded. The build takes the project's version from these lines.
#define BASEMGR_VERSION_MAJOR 1
#define BASEMGR_VERSION_MINOR 3
#define BASEMGR_VERSION_PATCH 0
#define BASEMGR_VERSION "1.3.0"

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
    // 0 started, 1 already started, -1 a step failed (GetLastFailure says
    // which). The ports are settled first. SIP: up to 500 candidates, step 1,
    // from the settings' SIP local port (5060 without settings) to that port
    // + 499, none below 1 or above 65535; the first on which both a UDP and a
    // TCP socket can be bound on every IPv4 interface (no address reuse) is
    // taken. Media: ten candidates p, step 2, from 10500 (10500 ... 10518),
    // then ten from 10511 (10511 ... 10529), each with p and p+1 free for
    // UDP; the RTP port base plays no part. So holding the SIP local port
    // 65535 (UDP or TCP), or UDP 10500, 10502, ... 10518, makes it fail.
    virtual int StartUA() = 0;
    // 0 stopped, 1 was not started.
    virtual int StopUA() = 0;
    // The SIP port the running user agent listens on (StartUA searches upward
    // from the configured SIP local port, which may be taken); 0 while the
    // user agent is stopped. Since 1.1.0.
    virtual int GetUAPort() = 0;
    // Why the calling thread's last operation that failed, through this object
    // or its settings or timer service, failed: a BaseMgrFailure code (0: this
    // thread had no failure since this object was created; a success does not
    // clear it). Each thread has its own record, as errno. Copies an English
    // ASCII text naming the reason and its particulars into text, at most
    // size - 1 bytes and a NUL (bytes of a file name outside printable ASCII
    // as \xHH); nothing is written when text is null or size is 0 or less.
    // Since 1.2.0.
    virtual int32_t GetLastFailure(char* text, int32_t size) = 0;
    // The loaded component's version, "major.minor.patch" in ASCII, never
    // null; the text stays valid while the library is loaded (after the
    // object's release too). Since 1.3.0: a component older than that has no
    // such slot, so a host finds that out first (docs/HOSTING.md).
    virtual const char* GetVersion() = 0;

protected:
    // Only the component destroys the object (on the last Release or at unload).
    virtual ~IBaseMgrService() {}
};

// The reasons GetLastFailure gives. A code keeps its meaning in every later
// version and is never reused; new ones are added.
enum BaseMgrFailure {
    kBaseMgrNoFailure = 0,
    // StartUA, by step (-1)
    kBaseMgrSocketStartupFailed = 101,  // the system's socket start-up (Winsock) failed
    kBaseMgrNoSipPort = 102,            // no port of the SIP port search is free for UDP and TCP
    kBaseMgrNoMediaPorts = 103,         // no free UDP port pair in one of the two media port searches
    kBaseMgrSipStackFailed = 104,       // the SIP stack's library missing or broken, or the stack did not start
    kBaseMgrNoLoader = 105,             // the component loader is missing, or lacks its entry
    kBaseMgrNoMessagePump = 106,  // the component loader gave no message-pump service (its library missing or broken)
    // SaveSettings and LoadSettings: the settings file refused (-1)
    kBaseMgrSettingsNoPermission = 201,    // the file may not be read (or written)
    kBaseMgrSettingsNotRegularFile = 202,  // a folder, FIFO or device in the file's place
    kBaseMgrSettingsTooLarge = 203,        // the file is (or a save would make it) larger than 1 MiB
    kBaseMgrSettingsIOError = 204,         // reading or writing the file failed
    kBaseMgrSettingsLinkRefused = 205,     // another user's link in a folder that everyone may write; for a
                                           // save, a link of the system's own (/proc/PID/fd/N) as the file
    kBaseMgrSettingsPathNotOpened = 206,   // a loop of links, a name too long, or a folder on the way not opened
    kBaseMgrSettingsSwapped = 207,         // the file was replaced by someone else during the save
    kBaseMgrSettingsOutOfMemory = 208,     // no memory to read, change or write the file
    kBaseMgrSettingsLockBusy = 209,        // another writer held the lock file for the whole 2 s wait
    kBaseMgrSettingsNoLockFile = 210,      // the lock file could not be made (folder missing or not writable)
    kBaseMgrSettingsNoFileName = 211,      // a null or empty file name
    // The setters and ResetSettings (-1)
    kBaseMgrSettingRefused = 212,  // a value refused: port 0, any encryption value
    // GetTimerService and the ITimerService operations
    kBaseMgrTimerThreadNotStarted = 301,  // the service was handed out, but its thread did not start
    kBaseMgrTimerOutOfMemory = 302,       // no memory for the timer service (null) or a timer (-1)
    kBaseMgrTimerCallRefused = 303,       // an unknown (or stopped) timer's id, no callback, an interval of 0 or less
};

// The export, found by name at run time: "GetBaseMgrService".
extern "C" {
typedef IBaseMgrService* (*GetBaseMgrServiceFn)();
}

#endif
