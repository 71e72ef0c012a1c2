// SPDX-License-Identifier: MIT
// StartUA and StopUA with fakes of everything outside the component as the
// service's steps: the order of the calls, what passes, each failing step's
// result and trace line, and what a failed start gives back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "AllocationFailure.h"
#include "BaseMgrServiceImpl.h"
#include "CiMORVTrace.h"
#include "FakeUserAgentSteps.h"
#include "IBaseMgrService.h"
#include "IBaseMgrSettings.h"
#include "TraceRecorder.h"
#include "os/Module.h"

// Drives the service's StartUA and StopUA against scripted fakes that write each call into a
// journal, then compares the journal with expected call lists. The fixture resets the fakes, gets
// a service and puts the fake steps into it; a test then alters the script before it starts the
// user agent. Failures come from a table in which each row breaks one step and names the calls
// that must end the journal. Script and journal are shared state outside the service, so they are
// reset or cleared wherever a comparison must see only its own calls.
extern "C" IBaseMgrService* GetBaseMgrService();

namespace {

using Calls = std::vector<std::string>;

// The three messages of module "UA", as GBK bytes.
const std::string kSipPortMessage =
    "****** \xb4\xd3SIP\xbb\xf9\xb6\xcb\xbf\xda\xbb\xf1\xc8\xa1\xbf\xc9\xd3\xc3\xb6\xcb\xbf\xda\xb3\xf6\xb4\xed ******";
// The literal is split before the digits because a hex escape takes in every hex digit that
// follows it: "\xd3105000" would be read as one oversized escape. The SIP message above needs no
// split, as S is not a hex digit.
const std::string kFirstMediaMessage =
    "****** \xb4\xd3"
    "105000\xbb\xf9\xb6\xcb\xbf\xda\xbb\xf1\xc8\xa1\xbf\xc9\xd3\xc3\xb6\xcb\xbf\xda\xb3\xf6\xb4\xed ******";
const std::string kSecondMediaMessage =
    "****** \xb4\xd3"
    "10510\xbb\xf9\xb6\xcb\xbf\xda\xbb\xf1\xc8\xa1\xbf\xc9\xd3\xc3\xb6\xcb\xbf\xda\xb3\xf6\xb4\xed ******";
const std::string kEntryMessage = "Can not get GetZorlixService: make sure ZorlixServiceEntry.dll is exist!";
const std::string kMsgPumpMessage = "Can not get IMsgPumpService: make sure MsgPumpService.dll is exist!";

// Where the component looks for the loader: its own folder (here the test
// program's, which the component is linked into).
std::string LoaderFile() {
    // The failure reasons in the table quote the loader's full path, which depends on where the
    // test program lies, so it is worked out at run time.
    return os::ModuleFolderOf(reinterpret_cast<const void*>(&GetBaseMgrService)) +
           os::PlatformLibraryName("ZorlixServiceEntry.dll");
}

// The message pump's library, which the loader takes from that folder too;
// the build puts it there.
std::string PumpFile() {
    // The reason in the NoMsgPump row says that this file is there, so that row counts on the
    // build having placed it.
    return os::ModuleFolderOf(reinterpret_cast<const void*>(&GetBaseMgrService)) +
           os::PlatformLibraryName("MsgPumpService.dll");
}

// A full start undone from its last step to its first: the pump, the loader's library, the SIP
// stack, the sockets. Release comes before FreeLibraryHandle because an object's code must still
// be loaded when it is released.
const Calls kStopCalls = {"StopPump", "Release", "FreeLibraryHandle", "sipx_quit", "SocketCleanup"};

class UserAgent : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        service_ = GetBaseMgrService();
        ASSERT_NE(service_, nullptr);
        // Must come before any StartUA, which would otherwise run without the fakes and leave the
        // journal empty. The cast relies on GetBaseMgrService handing out a CBaseMgrServiceImpl.
        static_cast<CBaseMgrServiceImpl*>(service_)->UseUserAgentSteps(fake::Steps());
        ASSERT_NE(service_->GetSettings(), nullptr);
    }
    void TearDown() override {
        // The pointer is null when SetUp got no service or when a test has already released it.
        if (service_ != nullptr) service_->Release();
    }

    // Every call of a start from SIP base port 6000 that finds 5070, 10502, 10513.
    static Calls StartCalls() {
        // 257 is 0x0101, Winsock version 1.1 with one number in each byte. In the media port call
        // the pair found from 10511 goes first, so 10513 stands before 10502.
        return {"SocketStartup(257)",
                "findUsablePort(6000,500)",
                "sipx_init(0,0,5070,0)",
                "sipx_set_mode(2)",
                "sipx_set_user_agent(ORBANEX Cavirel v3.1)",
                "findUsablePortPair(10500,10)",
                "findUsablePortPair(10511,10)",
                "sipx_set_media_port(10513,10502)",
                "LoadSiblingLibrary(ZorlixServiceEntry.dll)",
                "FindExport(GetZorlixService)",
                "GetZorlixService(ServiceMsgPump,0)",
                "StartPump"};
    }

    // A test that releases the service itself must set this to null, or TearDown would release it
    // a second time.
    IBaseMgrService* service_ = nullptr;
};

// The configured base 6000 and the faked find 5070 differ on purpose: only so can the checks tell
// which of the two reaches sipx_init and GetUAPort. The recorder spans both rounds, so its final
// check covers every start and stop here.
TEST_F(UserAgent, StartsWithTheFoundPortAndStopsInReverse) {
    TraceRecorder traces;
    IBaseMgrSettings* settings = service_->GetSettings();
    settings->SetSIPLocalPort(6000);
    settings->SetRTPLocalPortBase(20000);  // plays no part
    // Any result but -1 from the pair search means a pair was found.
    fake::script().firstPair = 7;
    fake::script().secondPair = 1;

    EXPECT_EQ(service_->GetUAPort(), 0) << "not started yet";
    EXPECT_EQ(service_->StartUA(), 0);
    EXPECT_EQ(fake::journal(), StartCalls());
    EXPECT_EQ(service_->GetUAPort(), 5070) << "the port found, not the configured 6000";

    fake::journal().clear();
    EXPECT_EQ(service_->StartUA(), 1);
    EXPECT_EQ(fake::journal(), Calls{}) << "a second start calls nothing";

    EXPECT_EQ(service_->StopUA(), 0);
    EXPECT_EQ(fake::journal(), kStopCalls);
    EXPECT_EQ(service_->GetUAPort(), 0) << "stopped";

    fake::journal().clear();
    EXPECT_EQ(service_->StopUA(), 1);
    EXPECT_EQ(fake::journal(), Calls{}) << "a second stop calls nothing";

    // A later start runs every step again.
    EXPECT_EQ(service_->StartUA(), 0);
    // The journal was not cleared after the refused stop, which must have added nothing to it, so
    // it holds this start alone.
    EXPECT_EQ(fake::journal(), StartCalls());
    EXPECT_EQ(service_->StopUA(), 0);
    EXPECT_TRUE(traces.Lines().empty());
}

TEST_F(UserAgent, StopBeforeAnyStartCallsNothing) {
    EXPECT_EQ(service_->StopUA(), 1);
    EXPECT_EQ(fake::journal(), Calls{});
}

// Destruction has to make the same calls in the same order as StopUA. Clearing the journal after
// the start leaves just those calls to compare.
TEST_F(UserAgent, DestroyingAStartedServiceStopsIt) {
    ASSERT_EQ(service_->StartUA(), 0);
    fake::journal().clear();
    service_->Release();
    service_ = nullptr;
    EXPECT_EQ(fake::journal(), kStopCalls);
}

// One failing step: what to script, the trace line (empty module: none), the
// calls from the failing one to the end, the give-backs included, and the
// reason GetLastFailure gives.
struct FailedStep {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything. It runs after
    // SetUp has reset the script and therefore changes only the one step its row is about.
    void (*arrange)(fake::Script&);
    // Compared only when module is not empty; rows without a trace line carry a 0 that is not
    // looked at.
    int level;
    std::string module;
    std::string message;
    Calls tail;
    int32_t code;
    std::string reason;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the
// bytes of the object.
void PrintTo(const FailedStep& step, std::ostream* out) { *out << step.name; }

class UserAgentFailedStart : public UserAgent, public ::testing::WithParamInterface<FailedStep> {};

// Splits the journal in two: the row's tail, matched from the end, and the calls before it,
// matched against the beginning of a full start. Afterwards the same service must start and stop
// normally, which shows that the failure left no state behind that blocks it.
TEST_P(UserAgentFailedStart, ReportsTheStepAndGivesBackWhatWasTaken) {
    const FailedStep& step = GetParam();
    service_->GetSettings()->SetSIPLocalPort(6000);
    step.arrange(fake::script());
    CiMORVTrace::instance(std::string())->SetTraceLevel(3);
    TraceRecorder traces;

    EXPECT_EQ(service_->StartUA(), -1);
    EXPECT_EQ(service_->GetUAPort(), 0) << "a failed start runs no user agent";

    const Calls calls = fake::journal();
    // Fatal on purpose: with fewer calls than the tail has, the iterator arithmetic below would
    // step in front of begin().
    ASSERT_GE(calls.size(), step.tail.size());
    EXPECT_EQ(Calls(calls.end() - static_cast<long>(step.tail.size()), calls.end()), step.tail);
    // Everything before the tail is the start as far as it went, in order.
    const Calls start = StartCalls();
    // For the SipxInit row the journal holds SocketStartup, findUsablePort, sipx_init and
    // SocketCleanup. The tail is the last two, so done is the first two and must equal the first
    // two entries of StartCalls().
    const Calls done(calls.begin(), calls.end() - static_cast<long>(step.tail.size()));
    ASSERT_LE(done.size(), start.size());
    EXPECT_EQ(done, Calls(start.begin(), start.begin() + static_cast<long>(done.size())));

    char reason[512];
    EXPECT_EQ(service_->GetLastFailure(reason, sizeof reason), step.code);
    // The right side is a std::string, so this compares the text and not two pointers.
    EXPECT_EQ(reason, step.reason);

    const std::vector<TraceRecord> lines = traces.Lines();
    if (step.module.empty()) {
        EXPECT_TRUE(lines.empty());
    } else {
        // Fatal, since lines[0] is read next.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, step.level);
        EXPECT_EQ(lines[0].module, step.module);
        EXPECT_EQ(lines[0].message, step.message);
        EXPECT_NE(lines[0].file.find("UserAgent.cpp"), std::string::npos);
        EXPECT_GT(lines[0].line, 0);
    }

    // The started flag stayed 0, and a later start succeeds.
    fake::Reset();
    // The result 1 is the one a service gives that was never started. The reset before it has
    // emptied the journal, so the next check sees only what this stop calls.
    EXPECT_EQ(service_->StopUA(), 1);
    EXPECT_EQ(fake::journal(), Calls{});
    service_->GetSettings()->SetSIPLocalPort(6000);
    EXPECT_EQ(service_->StartUA(), 0);
    EXPECT_EQ(fake::journal(), StartCalls());
    EXPECT_EQ(service_->StopUA(), 0);
    // The code tells of the last failure, not of the present state, so a caller has to look at
    // StartUA's own result first.
    EXPECT_EQ(service_->GetLastFailure(reason, sizeof reason), step.code) << "a success does not clear it";
}

// The rows follow the order of a start, so the give-backs grow: none when SocketStartup fails,
// SocketCleanup from the port search on, sipx_quit once the stack is up, FreeLibraryHandle once
// the loader is loaded. A failing step is not itself undone. Each media search tries ten pairs two
// apart, so from 10500 the last is 10500 + 2 * 9 = 10518 with 10519.
INSTANTIATE_TEST_SUITE_P(
    EachStep, UserAgentFailedStart,
    ::testing::Values(
        FailedStep{"SocketStartup",
                   [](fake::Script& s) { s.socketStartup = 10091; },
                   0,
                   "",
                   "",
                   {"SocketStartup(257)"},
                   kBaseMgrSocketStartupFailed,
                   "socket start-up (Winsock 1.1) failed with error 10091"},
        FailedStep{"SipPortSearch",
                   [](fake::Script& s) { s.findPort = 1; },
                   1,
                   "UA",
                   kSipPortMessage,
                   {"findUsablePort(6000,500)", "SocketCleanup"},
                   kBaseMgrNoSipPort,
                   "no free SIP port from 6000 to 6499 (UDP and TCP)"},
        FailedStep{"SipxInit",
                   [](fake::Script& s) { s.sipxInit = 3; },
                   0,
                   "",
                   "",
                   {"sipx_init(0,0,5070,0)", "SocketCleanup"},
                   kBaseMgrSipStackFailed,
                   "the SIP stack did not start on port 5070 (sipx_init gave 3)"},
        // The stack's library, not the stack, is what failed: that is the reason.
        FailedStep{"SipStackLibraryMissing",
                   [](fake::Script& s) {
                       // A failing result alone would give the "did not start on port" reason of
                       // the row above. With a library problem scripted as well, that text becomes
                       // the reason, while the calls and the code stay the same.
                       s.sipxInit = -1;
                       s.stackLibraryProblem = "the SIP stack's library /x/libbasemgr-stack.so is missing";
                   },
                   0,
                   "",
                   "",
                   {"sipx_init(0,0,5070,0)", "SocketCleanup"},
                   kBaseMgrSipStackFailed,
                   "the SIP stack's library /x/libbasemgr-stack.so is missing"},
        FailedStep{"FirstMediaPortSearch",
                   [](fake::Script& s) { s.firstPair = -1; },
                   1,
                   "UA",
                   kFirstMediaMessage,
                   {"findUsablePortPair(10500,10)", "sipx_quit", "SocketCleanup"},
                   kBaseMgrNoMediaPorts,
                   "no free media port pair from 10500 to 10519 (p and p+1 free for UDP, for p = 10500, 10502, ... "
                   "10518)"},
        FailedStep{"SecondMediaPortSearch",
                   [](fake::Script& s) { s.secondPair = -1; },
                   1,
                   "UA",
                   kSecondMediaMessage,
                   {"findUsablePortPair(10511,10)", "sipx_quit", "SocketCleanup"},
                   kBaseMgrNoMediaPorts,
                   "no free media port pair from 10511 to 10530 (p and p+1 free for UDP, for p = 10511, 10513, ... "
                   "10529)"},
        FailedStep{"LoaderMissing",
                   [](fake::Script& s) { s.loaderLoads = false; },
                   0,
                   "Entry",
                   kEntryMessage,
                   {"LoadSiblingLibrary(ZorlixServiceEntry.dll)", "sipx_quit", "SocketCleanup"},
                   kBaseMgrNoLoader,
                   "component loader " + LoaderFile() + " could not be loaded"},
        FailedStep{"LoaderWithoutEntry",
                   [](fake::Script& s) { s.loaderHasEntry = false; },
                   0,
                   "Entry",
                   kEntryMessage,
                   {"FindExport(GetZorlixService)", "FreeLibraryHandle", "sipx_quit", "SocketCleanup"},
                   kBaseMgrNoLoader,
                   "component loader " + LoaderFile() + " has no entry GetZorlixService"},
        FailedStep{"NoMsgPump",
                   [](fake::Script& s) { s.entryGivesPump = false; },
                   0,
                   "MsgPumpService",
                   kMsgPumpMessage,
                   {"GetZorlixService(ServiceMsgPump,0)", "FreeLibraryHandle", "sipx_quit", "SocketCleanup"},
                   kBaseMgrNoMessagePump,
                   "the component loader " + LoaderFile() + " gave no ServiceMsgPump service: its library " +
                       PumpFile() + " is there but did not load or gave no service"}),
    [](const ::testing::TestParamInfo<FailedStep>& param) { return std::string(param.param.name); });

// The reason names the ports the search really tried: never above 65535.
TEST_F(UserAgent, AFailedSipPortSearchNamesTheRangeTried) {
    // The search covers 500 ports from the base, cut to 1 to 65535. From 65400 it would end at
    // 65899 and is cut to 65535; from -100 it ends at 399 and begins at 1; from 70000 nothing
    // remains, which has a wording of its own.
    const struct {
        int base;
        const char* reason;
    } cases[] = {
        {5060, "no free SIP port from 5060 to 5559 (UDP and TCP)"},
        {65400, "no free SIP port from 65400 to 65535 (UDP and TCP)"},
        {-100, "no free SIP port from 1 to 399 (UDP and TCP)"},
        {70000, "no SIP port to try: SIPLocalPort 70000 leaves no port of 1 to 65535 in the search"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        fake::Reset();
        // The SipPortSearch row scripts 1 and this one -1: both count as a failed search, whereas
        // the pair search fails only on -1.
        fake::script().findPort = -1;
        service_->GetSettings()->SetSIPLocalPort(c.base);
        EXPECT_EQ(service_->StartUA(), -1);
        char reason[256];
        EXPECT_EQ(service_->GetLastFailure(reason, sizeof reason), kBaseMgrNoSipPort);
        EXPECT_STREQ(reason, c.reason);
    }
}

// Without a settings object (no memory for it) the service is handed out
// uninitialised and never destroyed by Release; it stays for the life of the
// process, so this runs in a process of its own.
TEST(UserAgentDeathTest, WithoutSettingsTheSipPortSearchStartsAt5060) {
    // In this style the child process runs the test program afresh up to this test instead of
    // going on from a fork, so it does not inherit a half-copied state from other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The parent sees only the child's exit status, so the checks are gathered in ok and turned
    // into 0 or 1. The inner block ends the guard's scope before the fakes are installed and the
    // start runs. The && chain keeps a null service from being used and journal entry 1 from being
    // read before its size is known; entry 0 is the socket start-up.
    EXPECT_EXIT(
        {
            fake::Reset();
            IBaseMgrService* service = nullptr;
            {
                testing_support::AllocationFailureGuard failSecond(1);  // the service object, then the settings object
                service = GetBaseMgrService();
            }
            if (service != nullptr) static_cast<CBaseMgrServiceImpl*>(service)->UseUserAgentSteps(fake::Steps());
            bool ok = service != nullptr && service->GetSettings() == nullptr && service->StartUA() == 0;
            ok = ok && fake::journal().size() > 1 && fake::journal()[1] == "findUsablePort(5060,500)";
            ok = ok && service->StopUA() == 0;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
