#include "FreePort.h"

#include "os/BoundSocket.h"

int RecentlyFreePort() {
    os::BoundSocket probe;
    if (!probe.Bind(os::Transport::kUdp, 0)) return -1;
    return probe.LocalPort();
}
