#include "UserAgentSteps.h"

#include "PortFinder.h"
#include "SipStack.h"
#include "os/Sockets.h"

const UserAgentSteps& RealUserAgentSteps() {
    // Filled when first asked for: the stack's and the common element
    // library's addresses are known only once they are loaded.
    static const UserAgentSteps real = {&os::SocketStartup,      &os::SocketCleanup,   &findUsablePort,
                                        &findUsablePortPair,     &sipx_init,           &sipx_set_mode,
                                        &sipx_set_user_agent,    &sipx_set_media_port, &sipx_quit,
                                        &os::LoadSiblingLibrary, &os::FindExport,      &os::FreeLibraryHandle};
    return real;
}
