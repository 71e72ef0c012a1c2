// SPDX-License-Identifier: MIT
#include "FreePort.h"

#include "os/BoundSocket.h"
#include "os/Sockets.h"

int RecentlyFreePort() {
    // Counted: the caller's own start-up, if any, stays in force.
    if (os::SocketStartup(0x0202) != 0) return -1;
    int port = -1;
    {
        os::BoundSocket probe;
        if (probe.Bind(os::Transport::kUdp, 0)) port = probe.LocalPort();
    }
    os::SocketCleanup();
    return port;
}
