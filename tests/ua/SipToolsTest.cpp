// SPDX-License-Identifier: MIT
// The started user agent against real SIP tools from outside the process:
// sipsak's OPTIONS ping, and SIPp sending 10,000 OPTIONS at 2,000 a second
// (sip-tools/options-ping.xml), each answered with 200 and no call failed.
// Retransmissions (a request sent again when its answer took over 500 ms) are
// reported, not asserted: on a loaded machine the responder's thread may wait
// that long for a core.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "IBaseMgrSettings.h"
#include "LoadedComponent.h"
#include "SipPeer.h"
#include "SipStack.h"

namespace {

const std::string kSipp = SIPP_PROGRAM;
const std::string kSipsak = SIPSAK_PROGRAM;
const char kToolsAbsent[] = SIP_TOOLS_ABSENT;
const std::string kScenario = SIPP_SCENARIO;

constexpr int kCalls = 10000;
constexpr int kCallsPerSecond = 2000;
// SIPp's socket buffers (its own default is 64 KiB): room for the answers of
// some 400 ms while a loaded machine keeps SIPp from reading them, which
// would otherwise be dropped at SIPp's socket and sent for again. The system
// may cap it (net.core.rmem_max).
constexpr int kSippSocketBuffer = 1 << 20;

// Fields of the last line of SIPp's statistics file (semicolon-separated,
// named by its first line).
std::map<std::string, std::string> LastStatistics(const std::string& path) {
    std::ifstream file(path);
    std::string header;
    std::string line;
    std::string last;
    std::getline(file, header);
    while (std::getline(file, line))
        if (!line.empty()) last = line;
    std::map<std::string, std::string> fields;
    std::istringstream names(header);
    std::istringstream values(last);
    std::string name;
    std::string value;
    while (std::getline(names, name, ';') && std::getline(values, value, ';')) fields[name] = value;
    return fields;
}

class SipTools : public ::testing::Test {
protected:
    void SetUp() override {
        service_ = component_.Get();
        ASSERT_NE(service_, nullptr);
        // From a port free a moment ago: other tests may run at the same time.
        ASSERT_EQ(service_->GetSettings()->SetSIPLocalPort(RecentlyFreePort()), 0);
        ASSERT_EQ(service_->StartUA(), 0);
        port_ = sipx_get_sip_port();
        ASSERT_GT(port_, 0);
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::filesystem::temp_directory_path() /
                  ("basemgr-sip-tools-" + std::to_string(port_) + "-" + test->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        if (service_ != nullptr) {
            EXPECT_EQ(service_->StopUA(), 0);
            service_->Release();
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::string Target() const { return "127.0.0.1:" + std::to_string(port_); }

    LoadedComponent component_;
    IBaseMgrService* service_ = nullptr;
    int port_ = -1;
    std::filesystem::path folder_;
};

TEST_F(SipTools, SipsakOptionsPingGets200WithTheUserAgent) {
    if (kSipsak.empty()) GTEST_SKIP() << "sipsak: " << kToolsAbsent;
    // -vv prints the reply; the exit status is 0 only for a 200.
    const ChildResult result = RunChild(kSipsak, {"-vv", "-s", "sip:ua@" + Target()}, {}, folder_.string(), 30000);
    ASSERT_FALSE(result.timedOut) << result.out << result.err;
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("SIP/2.0 200 OK"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("User-Agent: ORBANEX Cavirel v3.1\r\n"), std::string::npos) << result.out;
}

TEST_F(SipTools, SippTenThousandOptionsAreEachAnswered) {
    if (kSipp.empty()) GTEST_SKIP() << "SIPp: " << kToolsAbsent;
    const std::string statistics = (folder_ / "statistics.csv").string();
    const std::vector<std::string> arguments = {
        "-sf", kScenario, "-m", std::to_string(kCalls), "-r", std::to_string(kCallsPerSecond),
        // UDP from a port of its own on the loopback interface.
        "-t", "u1", "-i", "127.0.0.1", "-p", std::to_string(RecentlyFreePort()), "-buff_size",
        std::to_string(kSippSocketBuffer), "-nostdin", "-trace_stat", "-stf", statistics,
        // A run that hangs fails instead of waiting for ever.
        "-timeout", "60s", "-timeout_error", Target()};
    const ChildResult result = RunChild(kSipp, arguments, {}, folder_.string(), 90000);
    ASSERT_FALSE(result.timedOut) << result.err;
    // 0: every call ended as the scenario says (its User-Agent check included).
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::map<std::string, std::string> counts = LastStatistics(statistics);
    EXPECT_EQ(counts["OutgoingCall(C)"], std::to_string(kCalls));
    EXPECT_EQ(counts["SuccessfulCall(C)"], std::to_string(kCalls));
    EXPECT_EQ(counts["FailedCall(C)"], "0");
    // A request left unanswered fails its call after SIPp's retransmissions;
    // a late answer only costs one. Shown for the reader of the log.
    RecordProperty("Retransmissions", counts["Retransmissions(C)"]);
    std::printf("SIPp: %s retransmissions of %d requests\n", counts["Retransmissions(C)"].c_str(), kCalls);
}

}  // namespace
