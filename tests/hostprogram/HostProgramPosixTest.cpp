// What only POSIX has: signals sent to another process, the program found
// through PATH, the XDG rule for the configuration folder.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <thread>

#include "HostProgramFixture.h"

namespace fs = std::filesystem;

namespace {

struct SignalCase {
    int number;
    const char* name;
};
void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class StopSignalTest : public HostProgramTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(StopSignalTest, InTheMiddleOfTheRunEndsItCleanly) {
    auto child = Start({"--seconds", "60", "--interval", "100", "--settings", SettingsFile()});
    ASSERT_TRUE(child->Started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Contains(child->OutputSoFar(), "run: for 60 s") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(Contains(child->OutputSoFar(), "run: for 60 s")) << child->OutputSoFar();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_TRUE(child->Signal(GetParam().number));
    const ChildResult result = child->Wait(30000);

    ASSERT_FALSE(result.timedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(20)) << "long before the 60 s";
    EXPECT_TRUE(InOrder(result.out, {"run: for 60 s", std::string("run: ended early by ") + GetParam().name + " after ",
                                     "user agent: ", "service: released"}));
    if (Contains(result.out, "timer: timer 1 started")) {
        EXPECT_TRUE(InOrder(result.out, {"run: ended early by ", "timer: stopped and removed"}));
    }
    // Ended by its own hand, not by the signal.
    ExpectRunEndedAndSaved(result, SettingsFile());
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest,
                         ::testing::Values(SignalCase{SIGINT, "SIGINT"}, SignalCase{SIGTERM, "SIGTERM"}),
                         [](const ::testing::TestParamInfo<SignalCase>& caseInfo) {
                             return std::string(caseInfo.param.name);
                         });

TEST_F(HostProgramTest, ProgramFoundThroughPathFindsItsComponent) {
    // A shell started in another folder, as a user types the bare name.
    const ChildResult result =
        RunChild("/bin/sh", {"-c", "cd / && exec basemgr-host --show --settings '" + SettingsFile() + "'"},
                 {"PATH=" + BinFolder() + ":/usr/bin:/bin"}, Folder());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Contains(result.out, "library: loaded " + BinFolder())) << result.out;
}

TEST_F(HostProgramTest, RelativeXdgConfigHomeIsIgnored) {
    const fs::path home = fs::path(Folder()) / "home";
    const ChildResult result = Run({"--show"}, {"XDG_CONFIG_HOME=relative/config", "HOME=" + home.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Contains(result.out, "no file at " + (home / ".config" / "basemgr" / "basemgr.ini").string()))
        << result.out;
}

}  // namespace
