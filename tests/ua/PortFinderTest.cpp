// SPDX-License-Identifier: MIT
// The port finders of the common element library, against real sockets.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "PortFinder.h"
#include "SipPeer.h"
#include "os/BoundSocket.h"

namespace {

// Checks the port searches by occupying real ports and looking at the result and the port handed
// back. FreeRun first picks a stretch of free ports, a test then holds some of them with
// BoundSocket objects, and the finder is run over that stretch with a chosen number of candidates.
// The port variable starts at kUntouched, which is no valid port, so a failed search that wrote to
// it would show. Another process can take a port between the choice and the check, since FreeRun
// reserves nothing.
constexpr int kUntouched = -12345;

bool TcpPortIsFree(int port) {
    os::BoundSocket probe;
    return probe.Bind(os::Transport::kTcp, port);
}

// A port p such that p .. p+width-1 were all free for UDP and TCP a moment ago.
int FreeRun(int width) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int base = RecentlyFreePort();
        // The last port of the run must exist too: with width 2, base 65534 is accepted and 65535
        // is drawn again.
        if (base <= 0 || base + width - 1 > 65535) continue;
        bool free = true;
        for (int p = base; p < base + width && free; ++p) free = UdpPortIsFree(p) && TcpPortIsFree(p);
        if (free) return base;
    }
    return -1;
}

class PortHeld : public ::testing::TestWithParam<os::Transport> {};

// The port is held for one transport at a time, so a result of -1 shows that a port must be free
// for both UDP and TCP.
TEST_P(PortHeld, IsPassedOverAndEndsAShortSearch) {
    const int base = FreeRun(2);
    ASSERT_GT(base, 0);
    os::BoundSocket holder;
    ASSERT_TRUE(holder.Bind(GetParam(), base));

    int port = kUntouched;
    EXPECT_EQ(findUsablePort(base, 1, port), -1);
    EXPECT_EQ(port, kUntouched) << "a failed search leaves the port alone";
    // Candidates run from base to base + 499; base itself is held, so the answer has to lie above
    // it.
    EXPECT_EQ(findUsablePort(base, 500, port), 0);
    EXPECT_GT(port, base);
    EXPECT_LT(port, base + 500);
}

INSTANTIATE_TEST_SUITE_P(EachTransport, PortHeld, ::testing::Values(os::Transport::kUdp, os::Transport::kTcp),
                         [](const ::testing::TestParamInfo<os::Transport>& param) {
                             return std::string(param.param == os::Transport::kUdp ? "Udp" : "Tcp");
                         });

TEST(PortFinder, FindsAFreeBaseAndClosesItsProbes) {
    const int base = FreeRun(1);
    ASSERT_GT(base, 0);
    int port = kUntouched;
    ASSERT_EQ(findUsablePort(base, 1, port), 0);
    EXPECT_EQ(port, base);
    // The probes are gone: the port can be bound for both transports.
    EXPECT_TRUE(UdpPortIsFree(base));
    EXPECT_TRUE(TcpPortIsFree(base));
}

TEST(PortFinder, RunsOutWhenEveryPortTriedIsHeld) {
    const int base = FreeRun(3);
    ASSERT_GT(base, 0);
    std::vector<std::unique_ptr<os::BoundSocket>> holders;
    for (int p = base; p < base + 3; ++p) {
        holders.push_back(std::make_unique<os::BoundSocket>());
        ASSERT_TRUE(holders.back()->Bind(os::Transport::kUdp, p));
    }
    int port = kUntouched;
    EXPECT_EQ(findUsablePort(base, 3, port), -1);
    // The single pair tried is base and base + 1, both held above.
    EXPECT_EQ(findUsablePortPair(base, 1, port), -1);
    EXPECT_EQ(port, kUntouched);
}

TEST(PortFinder, NeverProbesOutsideOneTo65535) {
    int port = kUntouched;
    // Port 0 would bind (to any port) if it were probed.
    EXPECT_EQ(findUsablePort(0, 1, port), -1);
    // Tries -10 to 0, ending just below the first valid port.
    EXPECT_EQ(findUsablePort(-10, 11, port), -1);
    EXPECT_EQ(findUsablePort(65536, 100, port), -1);
    EXPECT_EQ(findUsablePort(INT_MIN, INT_MAX, port), -1);
    // Base plus count does not fit in an int here, so a finder that computed the end of its range
    // that way would overflow.
    EXPECT_EQ(findUsablePort(INT_MAX, INT_MAX, port), -1);
    EXPECT_EQ(findUsablePortPair(65535, 5, port), -1) << "its second port would be 65536";
    EXPECT_EQ(findUsablePortPair(-1, 1, port), -1);
    EXPECT_EQ(findUsablePort(6000, 0, port), -1);
    EXPECT_EQ(findUsablePort(6000, -1, port), -1);
    EXPECT_EQ(port, kUntouched);
}

TEST(PortFinder, SearchReachesTheTopPort) {
    if (!UdpPortIsFree(65535) || !UdpPortIsFree(65534)) GTEST_SKIP() << "65534 or 65535 in use on this machine";
    int port = kUntouched;
    // The candidates would be 65534, 65536 and 65538; the first is the one whose two ports both
    // exist.
    EXPECT_EQ(findUsablePortPair(65534, 3, port), 0);
    EXPECT_EQ(port, 65534);
    if (!TcpPortIsFree(65535)) GTEST_SKIP() << "TCP port 65535 in use on this machine";
    port = kUntouched;
    EXPECT_EQ(findUsablePort(65535, 1, port), 0);
    EXPECT_EQ(port, 65535);
    port = kUntouched;
    EXPECT_EQ(findUsablePort(65535, 10, port), 0) << "a search that starts at the top port";
    EXPECT_EQ(port, 65535);
}

// A pair needs p and p+1; candidates step by two, so a held port costs one candidate.
class PairHalfHeld : public ::testing::TestWithParam<int> {};

// The parameter is the offset of the held port: 0 blocks the first port of the pair, 1 the second.
// Either way one candidate is not enough and the second, base + 2, is found. FreeRun(4) covers
// both candidates, base to base + 3.
TEST_P(PairHalfHeld, MovesToTheNextCandidate) {
    const int base = FreeRun(4);
    ASSERT_GT(base, 0);
    os::BoundSocket holder;
    ASSERT_TRUE(holder.Bind(os::Transport::kUdp, base + GetParam()));

    int port = kUntouched;
    EXPECT_EQ(findUsablePortPair(base, 1, port), -1);
    EXPECT_EQ(port, kUntouched);
    EXPECT_EQ(findUsablePortPair(base, 2, port), 0);
    EXPECT_EQ(port, base + 2);
}

INSTANTIATE_TEST_SUITE_P(RtpOrRtcp, PairHalfHeld, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::string(param.param == 0 ? "RtpHeld" : "RtcpHeld");
                         });

}  // namespace
