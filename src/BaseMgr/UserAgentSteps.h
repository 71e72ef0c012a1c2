// SPDX-License-Identifier: MIT
// What StartUA and StopUA do outside the component, as one table of
// functions: socket start-up, the port finders, the SIP stack and loading the
// component loader. The service uses the real ones unless a test hands it
// others.
#ifndef BASEMGR_USERAGENTSTEPS_H
#define BASEMGR_USERAGENTSTEPS_H

#include "os/Module.h"

class FailureText;

struct UserAgentSteps {
    // os/Sockets.h
    int (*socketStartup)(unsigned short version);
    void (*socketCleanup)();
    // The common element library's PortFinder.h
    int (*findUsablePort)(int base, int count, int& port);
    int (*findUsablePortPair)(int base, int count, int& port);
    // The SIP stack's SipStack.h
    int (*sipxInit)(int reserved1, int reserved2, int sipPort, int reserved4);
    void (*sipxSetMode)(int mode);
    void (*sipxSetUserAgent)(const char* userAgent);
    void (*sipxSetMediaPort)(int firstPort, int secondPort);
    void (*sipxQuit)();
    // After a failed sipxInit: adds why the stack's library gave no entries
    // (its full path, and missing, not loadable or lacking an entry) and
    // returns true; false when the library is loaded.
    bool (*sipStackLibraryProblem)(FailureText& text);
    // os/Module.h
    os::ModuleHandle (*loadSiblingLibrary)(const char* dllName, const void* addressInCaller);
    void* (*findExport)(os::ModuleHandle module, const char* name);
    void (*freeLibraryHandle)(os::ModuleHandle module);
};

// The real steps; the same table for the life of the process.
const UserAgentSteps& RealUserAgentSteps();

#endif
