// SPDX-License-Identifier: MIT
// What one receive on a bound UDP socket reports: a quiet wait is a timeout
// (0), never an error, so that a responder does not pause after every quiet
// period; a datagram is its size, cut to the buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/BoundSocket.h"
#include "os/Sockets.h"

namespace {

class BoundSocketTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { os::SocketStartup(0x0202); }
    static void TearDownTestSuite() { os::SocketCleanup(); }
};

struct ReceiveCase {
    const char* name;
    std::vector<std::string> sent;  // datagrams sent before each receive, in turn
    int capacity;
    std::vector<int> results;  // what each receive returns, in turn
};
void PrintTo(const ReceiveCase& c, std::ostream* out) { *out << c.name; }

class BoundSocketReceive : public BoundSocketTest, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(BoundSocketReceive, ReportsTimeoutsAsZeroAndDatagramsAsTheirSize) {
    os::BoundSocket receiver;
    ASSERT_TRUE(receiver.Bind(os::Transport::kUdp, 0));
    os::BoundSocket sender;
    ASSERT_TRUE(sender.Bind(os::Transport::kUdp, 0));
    const ReceiveCase& c = GetParam();
    std::vector<char> buffer(static_cast<std::size_t>(c.capacity));
    for (std::size_t i = 0; i < c.results.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string sent = i < c.sent.size() ? c.sent[i] : std::string();
        if (!sent.empty()) {
            ASSERT_EQ(
                sender.SendTo(sent.data(), static_cast<int>(sent.size()), os::LoopbackAddress(receiver.LocalPort())),
                static_cast<int>(sent.size()));
        }
        os::PeerAddress from;
        // A datagram on the loopback interface is there at once; the long
        // wait only matters on a loaded machine.
        const int received = receiver.ReceiveFrom(buffer.data(), c.capacity, sent.empty() ? 50 : 5000, from);
        ASSERT_EQ(received, c.results[i]);
        if (received > 0) {
            EXPECT_EQ(std::string(buffer.data(), static_cast<std::size_t>(received)), sent.substr(0, received));
            EXPECT_GT(from.length, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BoundSocketReceive,
                         ::testing::Values(ReceiveCase{"QuietWaits", {}, 64, {0, 0, 0}},
                                           ReceiveCase{"DatagramThenQuiet", {"hello"}, 64, {5, 0}},
                                           ReceiveCase{"QuietThenDatagram", {"", "hello"}, 64, {0, 5}},
                                           // The rest of a datagram longer than the buffer is dropped, not read next.
                                           ReceiveCase{"LongerThanTheBuffer", {std::string(100, 'x')}, 10, {10, 0}},
                                           ReceiveCase{"TwoDatagrams", {"one", "three"}, 64, {3, 5, 0}}),
                         [](const ::testing::TestParamInfo<ReceiveCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(BoundSocketTest, ReceiveOnAClosedSocketIsAnError) {
    os::BoundSocket socket;
    char buffer[16];
    os::PeerAddress from;
    EXPECT_EQ(socket.ReceiveFrom(buffer, sizeof buffer, 10, from), -1);
    ASSERT_TRUE(socket.Bind(os::Transport::kUdp, 0));
    socket.Close();
    EXPECT_EQ(socket.ReceiveFrom(buffer, sizeof buffer, 10, from), -1);
}

}  // namespace
