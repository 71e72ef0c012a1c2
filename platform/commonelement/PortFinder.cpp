// SPDX-License-Identifier: MIT
#include "PortFinder.h"

#include "os/BoundSocket.h"
#include "os/Sockets.h"

namespace {

constexpr int kLowestPort = 1;
constexpr int kHighestPort = 65535;
constexpr int kPairStep = 2;
constexpr unsigned short kWinsockVersion = 0x0202;

bool InRange(long long port) { return port >= kLowestPort && port <= kHighestPort; }

bool CanBind(os::Transport transport, int port) {
    os::BoundSocket probe;
    return probe.Bind(transport, port);
}

bool IsUsablePort(int port) { return CanBind(os::Transport::kUdp, port) && CanBind(os::Transport::kTcp, port); }

bool IsUsablePair(int port) {
    // Both held at once, so that one probe cannot hide the other.
    os::BoundSocket rtp;
    os::BoundSocket rtcp;
    return rtp.Bind(os::Transport::kUdp, port) && rtcp.Bind(os::Transport::kUdp, port + 1);
}

// Candidates base, base+step, ... count of them; the first in range that
// passes the test is stored in port.
template <typename Usable>
int Search(int base, int count, int step, int width, Usable usable, int& port) {
    // Works whoever calls it: the socket start-up is counted, so an outer one stays.
    if (os::SocketStartup(kWinsockVersion) != 0) return -1;
    int result = -1;
    // Candidates below the range are skipped without walking through them.
    long long k = 0;
    if (base < kLowestPort) k = (static_cast<long long>(kLowestPort) - base + step - 1) / step;
    for (; k < count; ++k) {
        const long long candidate = static_cast<long long>(base) + k * step;
        if (candidate > kHighestPort) break;
        if (!InRange(candidate) || !InRange(candidate + width - 1)) continue;
        if (usable(static_cast<int>(candidate))) {
            port = static_cast<int>(candidate);
            result = 0;
            break;
        }
    }
    os::SocketCleanup();
    return result;
}

}  // namespace

OS_OWN_NAMES_BEGIN

int findUsablePort(int base, int count, int& port) { return Search(base, count, 1, 1, IsUsablePort, port); }

int findUsablePortPair(int base, int count, int& port) { return Search(base, count, kPairStep, 2, IsUsablePair, port); }

OS_OWN_NAMES_END
