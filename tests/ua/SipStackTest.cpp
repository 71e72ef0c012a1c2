// SPDX-License-Identifier: MIT
// The SIP stack stand-in on its own: binding, answering, and quitting.
#include <gtest/gtest.h>

#include <string>

#include "SipPeer.h"
#include "SipStack.h"

namespace {

class SipStack : public ::testing::Test {
protected:
    void SetUp() override { sipx_set_user_agent("stack-test/1"); }
    void TearDown() override { sipx_quit(); }

    // Initialises on a port the system chose a moment ago.
    int Init() {
        const int base = RecentlyFreePort();
        if (sipx_init(0, 0, base, 0) != 0) return -1;
        return sipx_get_sip_port();
    }
};

TEST_F(SipStack, AnswersOptionsWithCopiedHeadersAndUserAgent) {
    const int port = Init();
    ASSERT_GT(port, 0);
    const std::string reply = Exchange(port, OptionsRequest(port, "copy-1"));
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(reply.substr(0, reply.find("\r\n")), "SIP/2.0 200 OK");
    EXPECT_EQ(HeaderValue(reply, "Via"), "SIP/2.0/UDP 127.0.0.1:5999;branch=z9hG4bK-copy-1");
    EXPECT_EQ(HeaderValue(reply, "From"), "<sip:test@127.0.0.1>;tag=77");
    EXPECT_EQ(HeaderValue(reply, "To").rfind("<sip:ua@127.0.0.1:" + std::to_string(port) + ">;tag=", 0), 0u)
        << "a To without a tag gets one";
    EXPECT_EQ(HeaderValue(reply, "Call-ID"), "copy-1");
    EXPECT_EQ(HeaderValue(reply, "CSeq"), "1 OPTIONS");
    EXPECT_EQ(HeaderValue(reply, "User-Agent"), "stack-test/1");
    EXPECT_EQ(HeaderValue(reply, "Content-Length"), "0");
    EXPECT_EQ(reply.substr(reply.size() - 4), "\r\n\r\n");

    // A later user-agent text reaches the next answer.
    sipx_set_user_agent("stack-test/2");
    EXPECT_EQ(HeaderValue(Exchange(port, OptionsRequest(port, "copy-2")), "User-Agent"), "stack-test/2");
    // A text that would break the header's line is not sent at all.
    sipx_set_user_agent("x\r\nInjected: 1");
    const std::string plain = Exchange(port, OptionsRequest(port, "copy-3"));
    EXPECT_EQ(HeaderValue(plain, "Call-ID"), "copy-3");
    EXPECT_EQ(plain.find("User-Agent"), std::string::npos);
    EXPECT_EQ(plain.find("Injected"), std::string::npos);
}

TEST_F(SipStack, DropsWhatItMustNotAnswerAndKeepsServing) {
    const int port = Init();
    ASSERT_GT(port, 0);
    const std::string options = OptionsRequest(port, "after-junk");
    std::string response = options;
    response.replace(0, response.find("\r\n"), "SIP/2.0 200 OK");
    std::string ack = options;
    ack.replace(0, 7, "ACK");
    ack.replace(ack.find("1 OPTIONS"), 9, "1 ACK");
    for (const std::string& dropped :
         {std::string("garbage"), std::string(), response, ack, options.substr(0, options.size() - 2)}) {
        EXPECT_EQ(Exchange(port, dropped, 300), "") << dropped;
    }
    EXPECT_EQ(HeaderValue(Exchange(port, options), "Call-ID"), "after-junk");
}

// Requests of any size a datagram can carry are read whole and answered.
TEST_F(SipStack, AnswersRequestsUpToTheLargestDatagram) {
    const int port = Init();
    ASSERT_GT(port, 0);
    for (const std::size_t size : {std::size_t{1025}, std::size_t{8192}, std::size_t{65000}}) {
        SCOPED_TRACE(size);
        const std::string callId = "long-" + std::to_string(size);
        std::string request = OptionsRequest(port, callId);
        // Padding in a header of its own before the end of the headers.
        const std::string header = "X-Padding: ";
        const std::size_t end = request.rfind("\r\n\r\n") + 2;
        ASSERT_GT(size, request.size() + header.size() + 2);
        request.insert(end, header + std::string(size - request.size() - header.size() - 2, 'p') + "\r\n");
        ASSERT_EQ(request.size(), size);
        EXPECT_EQ(HeaderValue(Exchange(port, request), "Call-ID"), callId);
    }
}

TEST_F(SipStack, AnswersOtherRequestsWithNotImplemented) {
    const int port = Init();
    ASSERT_GT(port, 0);
    std::string invite = OptionsRequest(port, "inv-1");
    invite.replace(0, 7, "INVITE");
    invite.replace(invite.find("1 OPTIONS"), 9, "1 INVITE");
    const std::string reply = Exchange(port, invite);
    EXPECT_EQ(reply.substr(0, reply.find("\r\n")), "SIP/2.0 501 Not Implemented");
    EXPECT_EQ(HeaderValue(reply, "CSeq"), "1 INVITE");
}

TEST_F(SipStack, RefusesASecondInitAndAHeldPortAndFreesThePortOnQuit) {
    os::BoundSocket holder;
    ASSERT_TRUE(holder.Bind(os::Transport::kUdp, 0));
    EXPECT_NE(sipx_init(0, 0, holder.LocalPort(), 0), 0) << "the port is held";
    EXPECT_EQ(sipx_get_sip_port(), -1);
    holder.Close();

    const int port = Init();
    ASSERT_GT(port, 0);
    EXPECT_NE(sipx_init(0, 0, RecentlyFreePort(), 0), 0) << "already initialised";
    EXPECT_EQ(sipx_get_sip_port(), port);
    EXPECT_FALSE(UdpPortIsFree(port));

    sipx_quit();
    EXPECT_EQ(sipx_get_sip_port(), -1);
    EXPECT_TRUE(UdpPortIsFree(port));
    sipx_quit();  // not initialised: nothing

    // Initialised again on the same port.
    ASSERT_EQ(sipx_init(0, 0, port, 0), 0);
    EXPECT_EQ(HeaderValue(Exchange(port, OptionsRequest(port, "again")), "Call-ID"), "again");
}

// A quit that comes before the responder's thread has begun does not wait for
// it; the thread then never touches the freed responder (sanitizer builds
// would report it), and the port is free at once and served after the next init.
TEST_F(SipStack, QuitRightAfterInitGivesThePortBackEveryTime) {
    const int port = Init();
    ASSERT_GT(port, 0);
    sipx_quit();
    for (int round = 0; round < 100; ++round) {
        ASSERT_EQ(sipx_init(0, 0, port, 0), 0) << "round " << round;
        sipx_quit();
        ASSERT_TRUE(UdpPortIsFree(port)) << "round " << round;
    }
    ASSERT_EQ(sipx_init(0, 0, port, 0), 0);
    EXPECT_EQ(HeaderValue(Exchange(port, OptionsRequest(port, "after-quick")), "Call-ID"), "after-quick");
}

TEST_F(SipStack, KeepsModeAndMediaPorts) {
    sipx_set_mode(2);
    sipx_set_media_port(10511, 10500);
    int first = 0;
    int second = 0;
    sipx_get_media_port(&first, &second);
    EXPECT_EQ(sipx_get_mode(), 2);
    EXPECT_EQ(first, 10511);
    EXPECT_EQ(second, 10500);
}

}  // namespace
