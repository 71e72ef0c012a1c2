// SPDX-License-Identifier: MIT
// The user agent with the real stand-ins: the component loaded by path from a
// folder of its own, finding (or missing) the component loader and the
// message-pump library there, and a SIP peer talking to the port it binds.
#include <gtest/gtest.h>

#include <iomanip>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>

#include "ComponentFolder.h"
#include "IBaseMgrSettings.h"
#include "SipPeer.h"
#include "TraceRecorder.h"

namespace {

const char* const kUserAgent = "ORBANEX Cavirel v3.1";

class UserAgentEndToEnd : public ::testing::Test {
protected:
    // The component with its imports, plus the run-time siblings wanted.
    void Load(bool withLoader, bool withMsgPump) {
        ASSERT_TRUE(folder_.Add(kComponentLibraries));
        if (withLoader) {
            ASSERT_TRUE(folder_.Add("ZorlixServiceEntry.dll"));
        }
        if (withMsgPump) {
            ASSERT_TRUE(folder_.Add("MsgPumpService.dll"));
        }
        component_ = std::make_unique<LoadedComponent>(folder_.PathOf("BaseMgrService.dll"));
        service_ = component_->Get();
        ASSERT_NE(service_, nullptr);
        basePort_ = RecentlyFreePort();
        ASSERT_GT(basePort_, 0);
        ASSERT_EQ(service_->GetSettings()->SetSIPLocalPort(basePort_), 0);
    }
    void TearDown() override {
        if (service_ != nullptr) service_->Release();
        component_.reset();
    }

    // The started user agent answers OPTIONS on its port, as a SIP peer sees it.
    static void ExpectAnswersOptions(int port) {
        const std::string reply = Exchange(port, OptionsRequest(port, "e2e-" + std::to_string(port)));
        ASSERT_FALSE(reply.empty()) << "no answer on port " << port;
        EXPECT_EQ(reply.substr(0, reply.find("\r\n")), "SIP/2.0 200 OK");
        EXPECT_EQ(HeaderValue(reply, "User-Agent"), kUserAgent);
        EXPECT_EQ(HeaderValue(reply, "Call-ID"), "e2e-" + std::to_string(port));
        EXPECT_EQ(HeaderValue(reply, "CSeq"), "1 OPTIONS");
    }

    ComponentFolder folder_;
    std::unique_ptr<LoadedComponent> component_;
    IBaseMgrService* service_ = nullptr;
    int basePort_ = 0;
};

TEST_F(UserAgentEndToEnd, SipPortIsServedWhileStartedAndFreeAfterStop) {
    Load(true, true);
    ASSERT_EQ(service_->StartUA(), 0);
    const int port = folder_.StackSipPort();
    // From the configured port on; the next ones only if another process took it meanwhile.
    EXPECT_GE(port, basePort_);
    EXPECT_LT(port, basePort_ + 500);
    EXPECT_FALSE(UdpPortIsFree(port));
    ExpectAnswersOptions(port);

    int first = 0;
    int second = 0;
    folder_.StackMediaPort(&first, &second);
    EXPECT_GE(first, 10511) << "the pair found from 10511 comes first";
    EXPECT_LE(first, 10529);
    EXPECT_GE(second, 10500);
    EXPECT_LE(second, 10518);
    EXPECT_EQ(folder_.StackMode(), 2);

    ASSERT_EQ(service_->StopUA(), 0);
    EXPECT_EQ(folder_.StackSipPort(), -1);
    EXPECT_TRUE(UdpPortIsFree(port));
}

TEST_F(UserAgentEndToEnd, StartStopAndStartAgain) {
    Load(true, true);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(service_->StartUA(), 0);
        ExpectAnswersOptions(folder_.StackSipPort());
        ASSERT_EQ(service_->StopUA(), 0);
    }
}

TEST_F(UserAgentEndToEnd, DestroyingAStartedServiceFreesThePort) {
    Load(true, true);
    ASSERT_EQ(service_->StartUA(), 0);
    const int port = folder_.StackSipPort();
    service_->Release();
    service_ = nullptr;
    EXPECT_EQ(folder_.StackSipPort(), -1);
    EXPECT_TRUE(UdpPortIsFree(port));
}

// What a forged source gets back for the shortest requests the user agent
// answers (compact headers, bare line feeds, one-letter values), beside an
// ordinary ping: the reply's size is printed, and must stay within twice the
// datagram plus 256 bytes.
TEST_F(UserAgentEndToEnd, RepliesToTheShortestRequestsStayWithinTheirBound) {
    Load(true, true);
    ASSERT_EQ(service_->StartUA(), 0);
    const int port = folder_.StackSipPort();
    struct Shape {
        const char* name;
        std::string datagram;
        const char* status;
    };
    const Shape shapes[] = {
        {"shortest OPTIONS", "OPTIONS a SIP/2.0\nv:x\nf:x\nt:x\ni:x\nCSeq:1 OPTIONS\n\n", "SIP/2.0 200 OK"},
        {"shortest unknown method", "A a SIP/2.0\nv:x\nf:x\nt:x\ni:x\nCSeq:1 A\n\n", "SIP/2.0 501 Not Implemented"},
        {"compact OPTIONS, line ends in full",
         "OPTIONS a SIP/2.0\r\nv:x\r\nf:x\r\nt:x\r\ni:x\r\nCSeq:1 OPTIONS\r\n\r\n", "SIP/2.0 200 OK"},
        {"ordinary OPTIONS ping", OptionsRequest(port, "ping"), "SIP/2.0 200 OK"},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const std::string reply = Exchange(port, shape.datagram);
        ASSERT_FALSE(reply.empty()) << "no answer";
        EXPECT_EQ(reply.substr(0, reply.find("\r\n")), shape.status);
        EXPECT_LE(reply.size(), 2 * shape.datagram.size() + 256);
        std::cout << shape.name << ": " << shape.datagram.size() << " bytes, reply " << reply.size() << " bytes ("
                  << std::fixed << std::setprecision(2)
                  << static_cast<double>(reply.size()) / static_cast<double>(shape.datagram.size()) << "x)\n";
    }
    EXPECT_EQ(service_->StopUA(), 0);
}

// A base port held by another socket, for either transport, is passed over.
class UserAgentHeldPort : public UserAgentEndToEnd, public ::testing::WithParamInterface<os::Transport> {};

TEST_P(UserAgentHeldPort, ComesUpOnALaterPort) {
    Load(true, true);
    os::BoundSocket holder;
    ASSERT_TRUE(holder.Bind(GetParam(), basePort_)) << "port " << basePort_ << " taken meanwhile";
    EXPECT_EQ(service_->GetUAPort(), 0) << "not started yet";
    ASSERT_EQ(service_->StartUA(), 0);
    const int port = folder_.StackSipPort();
    EXPECT_GT(port, basePort_);
    EXPECT_LT(port, basePort_ + 500);
    // The host learns the port it must advertise; the configured one is unchanged.
    EXPECT_EQ(service_->GetUAPort(), port);
    EXPECT_EQ(service_->GetSettings()->GetSIPLocalPort(), basePort_);
    ExpectAnswersOptions(port);
    EXPECT_EQ(service_->StopUA(), 0);
    EXPECT_EQ(service_->GetUAPort(), 0) << "stopped";
}

INSTANTIATE_TEST_SUITE_P(EachTransport, UserAgentHeldPort, ::testing::Values(os::Transport::kUdp, os::Transport::kTcp),
                         [](const ::testing::TestParamInfo<os::Transport>& param) {
                             return std::string(param.param == os::Transport::kUdp ? "Udp" : "Tcp");
                         });

// A failed start leaves nothing bound or running, and once the missing
// library is in place a start succeeds.
struct MissingSibling {
    const char* name;
    bool withLoader;
    const char* module;
    const char* message;
};

void PrintTo(const MissingSibling& missing, std::ostream* out) { *out << missing.name; }

class UserAgentMissingSibling : public UserAgentEndToEnd, public ::testing::WithParamInterface<MissingSibling> {};

TEST_P(UserAgentMissingSibling, FailsWithItsTraceLineAndGivesEverythingBack) {
    const MissingSibling& missing = GetParam();
    Load(missing.withLoader, false);
    TraceRecorder traces;

    EXPECT_EQ(service_->StartUA(), -1);
    EXPECT_EQ(traces.Count(missing.module, missing.message), 1);
    EXPECT_EQ(folder_.StackSipPort(), -1) << "the stack was left initialised";
    EXPECT_TRUE(UdpPortIsFree(basePort_)) << "the SIP port was left bound";
    EXPECT_EQ(service_->StopUA(), 1) << "the started flag must stay 0";

    ASSERT_TRUE(folder_.Add({"ZorlixServiceEntry.dll", "MsgPumpService.dll"}));
    ASSERT_EQ(service_->StartUA(), 0);
    ExpectAnswersOptions(folder_.StackSipPort());
    EXPECT_EQ(service_->StopUA(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    EachSibling, UserAgentMissingSibling,
    ::testing::Values(MissingSibling{"Loader", false, "Entry",
                                     "Can not get GetZorlixService: make sure ZorlixServiceEntry.dll is exist!"},
                      MissingSibling{"MsgPump", true, "MsgPumpService",
                                     "Can not get IMsgPumpService: make sure MsgPumpService.dll is exist!"}),
    [](const ::testing::TestParamInfo<MissingSibling>& param) { return std::string(param.param.name); });

}  // namespace
