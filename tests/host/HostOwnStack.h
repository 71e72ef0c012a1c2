// SPDX-License-Identifier: MIT
// A host with a SIP stack of its own under the stack's names
// (HostOwnLibstack.cpp), already in the process: the component's user agent
// must run on the component's stack, and the host's stack must never notice.
#ifndef TESTS_HOST_HOSTOWNSTACK_H
#define TESTS_HOST_HOSTOWNSTACK_H

#include <string>

#include "IBaseMgrService.h"
#include "os/Module.h"

class HostOwnStack {
public:
    // The host's library at path, loaded already (linked, or loaded by the test).
    explicit HostOwnStack(const std::string& path);
    ~HostOwnStack() { os::FreeLibraryHandle(module_); }
    HostOwnStack(const HostOwnStack&) = delete;
    HostOwnStack& operator=(const HostOwnStack&) = delete;

    bool Found() const;
    // Calls of the library's entries so far, the host's own included.
    int Calls() const { return calls_(); }
    // The port the host's stack runs on, -1 when stopped.
    int Port() const { return port_(); }
    // The host starting and stopping its stack, through the process's scope.
    int Start(int port) const { return start_(port); }
    void Stop() const { stop_(); }

private:
    os::ModuleHandle module_;
    int (*calls_)() = nullptr;
    int (*port_)() = nullptr;
    int (*start_)(int) = nullptr;
    void (*stop_)() = nullptr;
};

// With the host's stack running: StartUA binds a real socket on the port
// GetUAPort gives, no call reaches the host's library, and after StopUA the
// host's stack still runs and can be stopped and started by the host.
void ExpectTheUserAgentRunsOnItsOwnStack(IBaseMgrService* service, const HostOwnStack& host);

#endif
