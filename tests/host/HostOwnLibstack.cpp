// SPDX-License-Identifier: MIT
// A host's own library that happens to be called libstack.so (stack.dll): a
// SIP stack of the host's under the same plain C names as the component's
// stack, and classes under the C++ names of the libraries the component's
// stand-ins replace. Every entry counts its calls, so that a test sees
// whether any call of the component landed here. The stack only keeps the
// port it was given: the host's state, which the component must not touch.
#include <string>

#include "HostExport.h"

namespace {
int calls = 0;
int hostPort = -1;
}  // namespace

HOST_C_API int host_stack_depth() { return 0; }

// The host's view of its own library, not counted.
HOST_C_API int host_stack_calls() { return calls; }
HOST_C_API int host_stack_port() { return hostPort; }

HOST_C_API int sipx_init(int, int, int sipPort, int) {
    ++calls;
    if (hostPort != -1) return 1;
    hostPort = sipPort;
    return 0;
}
HOST_C_API void sipx_set_mode(int) { ++calls; }
HOST_C_API void sipx_set_user_agent(const char*) { ++calls; }
HOST_C_API void sipx_set_media_port(int, int) { ++calls; }
HOST_C_API void sipx_quit() {
    ++calls;
    hostPort = -1;
}
HOST_C_API int sipx_get_sip_port() {
    ++calls;
    return hostPort;
}

// The host's own code starting and stopping its stack through the process's
// symbol scope, as the rest of a host calls it.
HOST_C_API int host_stack_start(int port) { return sipx_init(0, 0, port, 0); }
HOST_C_API void host_stack_stop() { sipx_quit(); }

// The originals' C++ names, which a host's own copies of those libraries export.
class HOST_API CSettings {
public:
    static CSettings* Instance();
    void SetSystemSIPPort(int port);
    int GetSystemSIPPort(int unused);
};
CSettings* CSettings::Instance() {
    ++calls;
    static CSettings settings;
    return &settings;
}
void CSettings::SetSystemSIPPort(int) { ++calls; }
int CSettings::GetSystemSIPPort(int) {
    ++calls;
    return 1;
}

HOST_API int findUsablePort(int, int, int& port) {
    ++calls;
    port = 1;
    return 0;
}
HOST_API int findUsablePortPair(int, int, int& port) {
    ++calls;
    port = 1;
    return 0;
}

class HOST_API CiMORVTrace {
public:
    static CiMORVTrace* instance(const std::string& name);
};
CiMORVTrace* CiMORVTrace::instance(const std::string&) {
    ++calls;
    return nullptr;
}

class HOST_API JMutex {
public:
    JMutex();
    int Lock();
    int Unlock();
};
JMutex::JMutex() { ++calls; }
int JMutex::Lock() { return ++calls, 0; }
int JMutex::Unlock() { return ++calls, 0; }
