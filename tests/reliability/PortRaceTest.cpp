// SPDX-License-Identifier: MIT
// A port taken by someone else between the search and the bind. The port
// finders are replaced in the user agent's steps: the search finds a port
// that is free, and a racing socket takes it before the SIP stack binds it.
// The start must fail and give back everything it took, so a later start
// succeeds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "BaseMgrServiceImpl.h"
#include "IBaseMgrService.h"
#include "ProcessCounts.h"
#include "SipStack.h"
#include "TraceRecorder.h"
#include "UserAgentSteps.h"
#include "os/BoundSocket.h"
#include "os/Sockets.h"

extern "C" IBaseMgrService* GetBaseMgrService();

namespace {

// Winsock for the test's own sockets, for the life of the program.
struct TestSockets {
    TestSockets() { os::SocketStartup(0x0202); }
    ~TestSockets() { os::SocketCleanup(); }
} testSockets;

std::atomic<bool> raceNextSearch{false};
std::atomic<int> portSearches{0};
std::atomic<int> pairSearches{0};
std::atomic<int> lastPortFound{0};
os::BoundSocket racer;  // the other party, holding the port it took

int RacedPortSearch(int /*base*/, int /*count*/, int& port) {
    ++portSearches;
    int found = -1;
    {
        os::BoundSocket probe;
        if (!probe.Bind(os::Transport::kUdp, 0)) return -1;
        found = probe.LocalPort();
    }
    if (raceNextSearch.exchange(false) && !racer.Bind(os::Transport::kUdp, found)) return -1;
    lastPortFound = found;
    port = found;
    return 0;
}

int AnyPortPair(int base, int /*count*/, int& port) {
    ++pairSearches;
    port = base;
    return 0;
}

// The real steps, but for the port finders.
UserAgentSteps RacedSteps() {
    UserAgentSteps steps = RealUserAgentSteps();
    steps.findUsablePort = &RacedPortSearch;
    steps.findUsablePortPair = &AnyPortPair;
    return steps;
}

TEST(PortRace, APortTakenBetweenSearchAndBindFailsTheStartAndLeavesNothingBound) {
    IBaseMgrService* service = GetBaseMgrService();
    ASSERT_NE(service, nullptr);
    static const UserAgentSteps steps = RacedSteps();
    static_cast<CBaseMgrServiceImpl*>(service)->UseUserAgentSteps(steps);
    StartAndJoinAThread();
    const int threads = Threads();
    const int descriptors = OpenFileDescriptors();

    TraceRecorder traces;
    raceNextSearch = true;
    EXPECT_EQ(service->StartUA(), -1);
    ASSERT_TRUE(racer.IsOpen()) << "the race did not happen";
    EXPECT_EQ(portSearches.load(), 1);
    EXPECT_EQ(pairSearches.load(), 0) << "the start went on past the failed bind";
    EXPECT_EQ(sipx_get_sip_port(), -1) << "the stack stayed initialised";
    EXPECT_TRUE(traces.Lines().empty()) << "a failed stack initialisation writes no trace line";
    EXPECT_EQ(service->StopUA(), 1) << "the failed start left the user agent started";
    // Only the racer's socket is new; no thread of the stack or the pump runs.
    EXPECT_TRUE(CountsSettleAt(descriptors + 1, threads, std::chrono::milliseconds(2000)));

    // Once the other party lets go, the port is free: nothing of ours held it.
    const int raced = lastPortFound.load();
    racer.Close();
    {
        os::BoundSocket probe;
        EXPECT_TRUE(probe.Bind(os::Transport::kUdp, raced));
    }
    EXPECT_EQ(service->StartUA(), 0) << "a start after the failed one";
    EXPECT_GT(sipx_get_sip_port(), 0);
    EXPECT_EQ(service->StopUA(), 0);
    EXPECT_EQ(sipx_get_sip_port(), -1);
    EXPECT_TRUE(CountsSettleAt(descriptors, threads, std::chrono::milliseconds(2000)));
    service->Release();
}

}  // namespace
