// SPDX-License-Identifier: MIT
// The user agent that the program starts, reached from outside over UDP while
// the program runs.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "HostProgramFixture.h"
#include "os/BoundSocket.h"
#include "os/Sockets.h"

namespace {

// One OPTIONS request from the client's port to the given port of this host.
std::string OptionsRequest(int port, int clientPort) {
    const std::string target = "127.0.0.1:" + std::to_string(port);
    const std::string client = "127.0.0.1:" + std::to_string(clientPort);
    return "OPTIONS sip:probe@" + target + " SIP/2.0\r\n" + "Via: SIP/2.0/UDP " + client +
           ";branch=z9hG4bK-hostprogram-1\r\n" +
           "Max-Forwards: 70\r\n"
           "From: <sip:test@" +
           client + ">;tag=hostprogram\r\n" + "To: <sip:probe@" + target + ">\r\n" +
           "Call-ID: hostprogram-1@127.0.0.1\r\n"
           "CSeq: 1 OPTIONS\r\n"
           "Content-Length: 0\r\n"
           "\r\n";
}

// The answer to OPTIONS sent to port, or empty after a few tries.
std::string AskOptions(os::BoundSocket& client, int port) {
    const std::string request = OptionsRequest(port, client.LocalPort());
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (client.SendTo(request.data(), static_cast<int>(request.size()), os::LoopbackAddress(port)) < 0) break;
        char reply[2048];
        os::PeerAddress from;
        const int size = client.ReceiveFrom(reply, sizeof(reply), 2000, from);
        if (size > 0) return std::string(reply, static_cast<std::size_t>(size));
    }
    return std::string();
}

class Winsock {
public:
    Winsock() { started_ = os::SocketStartup(0x0202) == 0; }
    ~Winsock() {
        if (started_) os::SocketCleanup();
    }
    bool started_;
};

TEST_F(HostProgramTest, UserAgentComesUpOnTheNextPortWhenTheBasePortIsHeld) {
    Winsock winsock;
    ASSERT_TRUE(winsock.started_);
    // A base port held here, with the port after it free as far as can be told.
    os::BoundSocket held;
    int base = -1;
    for (int attempt = 0; attempt < 20 && base < 0; ++attempt) {
        ASSERT_TRUE(held.Bind(os::Transport::kUdp, 0));
        os::BoundSocket next;
        if (held.LocalPort() < 65535 && next.Bind(os::Transport::kUdp, held.LocalPort() + 1))
            base = held.LocalPort();
        else
            held.Close();
    }
    ASSERT_GT(base, 0) << "no free pair of ports";

    auto child = Start({"--seconds", "5", "--interval", "1000", "--settings", SettingsFile(), "--set",
                        "SIPLocalPort=" + std::to_string(base)});
    ASSERT_TRUE(child->Started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Contains(child->OutputSoFar(), "run: for") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The whole number, then the line's end: "\n", or "\r\n" from a Windows program.
    const std::string started = "user agent: started on SIP port " + std::to_string(base + 1);
    ASSERT_TRUE(Contains(child->OutputSoFar(), started + "\n") || Contains(child->OutputSoFar(), started + "\r\n"))
        << child->OutputSoFar();

    os::BoundSocket client;
    ASSERT_TRUE(client.Bind(os::Transport::kUdp, 0));
    const std::string reply = AskOptions(client, base + 1);
    EXPECT_EQ(reply.rfind("SIP/2.0 200 OK\r\n", 0), 0u) << reply;
    EXPECT_TRUE(Contains(reply, "User-Agent: ORBANEX Cavirel v3.1\r\n")) << reply;
    EXPECT_TRUE(Contains(reply, "CSeq: 1 OPTIONS\r\n")) << reply;

    // The held port stays ours: what is sent there arrives here, not at the user agent.
    const std::string request = OptionsRequest(base, client.LocalPort());
    ASSERT_GT(client.SendTo(request.data(), static_cast<int>(request.size()), os::LoopbackAddress(base)), 0);
    char received[2048];
    os::PeerAddress from;
    EXPECT_EQ(held.ReceiveFrom(received, sizeof(received), 2000, from), static_cast<int>(request.size()));

    const ChildResult result = child->Wait(60000);
    EXPECT_TRUE(InOrder(result.out, {"user agent: started", "run: ended", "user agent: stopped", "service: released"}));
    ExpectRunEndedAndSaved(result, SettingsFile());
    // Stopped with the program: the port is free again.
    os::BoundSocket after;
    EXPECT_TRUE(after.Bind(os::Transport::kUdp, base + 1));
}

}  // namespace
