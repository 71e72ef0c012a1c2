// SPDX-License-Identifier: MIT
// The trace sink of include/BaseMgrTraceSink.h, used as a host uses it: the
// registration found by name in the trace library, the component driven only
// through include/.
#include <gtest/gtest.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "BaseMgrTraceSink.h"
#include "CiMORVTrace.h"
#include "IBaseMgrService.h"
#include "IBaseMgrSettings.h"
#include "LoadedComponent.h"
#include "ForgingNames.h"
#include "TemporaryFolder.h"
#include "TestProgramFolder.h"
#include "os/Module.h"

namespace {

// The strings are copies of the pointers the sink is given, so a stored line does not depend on
// how long the caller keeps its text.
struct PlainLine {
    int level;
    std::string module;
    std::string file;
    int line;
    std::string message;
};

// A host's log: the lines its sink received.
class HostLog {
public:
    // The registration takes a plain function pointer, so this is static and finds its log through
    // context, the address given when the sink was set. It locks because the line may come from a
    // thread other than the one that reads the log.
    static void BASEMGR_TRACE_CALL Sink(void* context, int level, const char* module, const char* file, int line,
                                        const char* message) {
        HostLog* log = static_cast<HostLog*>(context);
        std::lock_guard<std::mutex> lock(log->mutex_);
        log->lines_.push_back(PlainLine{level, module, file, line, message});
    }
    // Returns a copy made under the lock, so a test can look through the lines while the sink may
    // still add to the log.
    std::vector<PlainLine> Lines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;  // guards lines_
    std::vector<PlainLine> lines_;
};

class TraceSinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(component_.Loaded());
        service_ = component_.Get();
        ASSERT_NE(service_, nullptr);
        traceLibrary_ = os::LoadSiblingLibrary("imorvtrace.dll", AddressInTestProgram());
        setSink_ = reinterpret_cast<SetBaseMgrTraceSinkFn>(os::FindExport(traceLibrary_, "SetBaseMgrTraceSink"));
        ASSERT_NE(setSink_, nullptr);
    }
    // Runs even when SetUp stopped at a failed assertion, hence the null checks. The sink is
    // removed first, because the HostLog it points to was a local of the test body and is already
    // gone, and releasing the service might trace. The library goes last, since setSink_ points
    // into it.
    void TearDown() override {
        if (setSink_ != nullptr) setSink_(nullptr, nullptr, 1);
        if (service_ != nullptr) service_->Release();
        os::FreeLibraryHandle(traceLibrary_);
    }
    // ResetSettings stops at encryption, which is refused, with one error line.
    void TraceOneLine() { EXPECT_EQ(service_->GetSettings()->ResetSettings(), -1); }

    // A member, so it is destroyed after TearDown has released the service, while the component's
    // code is still loaded.
    LoadedComponent component_;
    IBaseMgrService* service_ = nullptr;
    os::ModuleHandle traceLibrary_ = nullptr;
    SetBaseMgrTraceSinkFn setSink_ = nullptr;
};

TEST_F(TraceSinkTest, TheHostsSinkGetsEachLineAsPlainTextUntilRemoved) {
    HostLog log;
    ASSERT_EQ(setSink_(&HostLog::Sink, &log, 0), 0);
    TraceOneLine();
    // A snapshot: lines traced later do not appear in it, which is why the check after the removal
    // asks the log again.
    const std::vector<PlainLine> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 1);
    EXPECT_EQ(lines[0].module, "BaseMgrSettingsImpl");
    EXPECT_EQ(lines[0].message, "Can not ResetSettings!");
    const std::string source = "BaseMgrSettingsImpl.cpp";
    // Stops the test for a shorter name, for which the subtraction in the next check would wrap
    // round to a huge position and substr would throw.
    ASSERT_GE(lines[0].file.size(), source.size());
    EXPECT_EQ(lines[0].file.substr(lines[0].file.size() - source.size()), source);
    // Relative to the source tree, whichever folder it was built in.
    EXPECT_EQ(lines[0].file, "src/BaseMgr/BaseMgrSettingsImpl.cpp");
    EXPECT_GT(lines[0].line, 0);

    ASSERT_EQ(setSink_(nullptr, nullptr, 1), 0);
    TraceOneLine();
    EXPECT_EQ(log.Lines().size(), 1u) << "a removed sink is called no more";
}

TEST_F(TraceSinkTest, ANewSinkReplacesTheEarlierOne) {
    HostLog first, second;
    ASSERT_EQ(setSink_(&HostLog::Sink, &first, 0), 0);
    ASSERT_EQ(setSink_(&HostLog::Sink, &second, 0), 0);
    TraceOneLine();
    // Setting a sink replaces the earlier one and does not add to it: the single line reaches the
    // second log alone.
    EXPECT_TRUE(first.Lines().empty());
    EXPECT_EQ(second.Lines().size(), 1u);
}

// A settings file name holding what would forge a line, in a folder that
// does not exist: the save fails and traces the name. The sink has the
// message in the host's narrow encoding, stderr in UTF-8: each one line with
// no control character or line break of any kind.
TEST_F(TraceSinkTest, AFileNameIsEscapedIntoOneLineInTheSinkAndOnStderr) {
    TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    for (const ForgingName& each : ForgingNames()) {
        SCOPED_TRACE(each.what);
        const std::string base = folder.Path().string() + "/";
        const std::string file = base + each.name + "/basemgr.ini";
        HostLog log;
        ASSERT_EQ(setSink_(&HostLog::Sink, &log, 1), 0);
        ::testing::internal::CaptureStderr();
        const int saved = service_->GetSettings()->SaveSettings(file.c_str());
        const std::string console = ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(setSink_(nullptr, nullptr, 1), 0);
        EXPECT_EQ(saved, -1);

        const std::vector<PlainLine> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(IsOneCleanLine(lines[0].message, true)) << lines[0].message;
        const std::string expected = "Can not save settings to " + base + each.shown + "/basemgr.ini: ";
#ifdef _WIN32
        // The name in the ANSI code page: plain ASCII shows the same.
        const bool exact = each.ascii;
#else
        const bool exact = true;
#endif
        if (exact) {
            EXPECT_EQ(lines[0].message.substr(0, expected.size()), expected);
        }

        ASSERT_FALSE(console.empty());
        EXPECT_EQ(console.find('\n'), console.size() - 1) << console;
        std::size_t end = console.size() - 1;
        if (end > 0 && console[end - 1] == '\r') --end;  // a Windows line end
        EXPECT_TRUE(IsOneCleanLine(console.substr(0, end))) << console;
        if (exact) {
            EXPECT_NE(console.find(expected), std::string::npos) << console;
        }
    }
}

// One line of each level, straight into the trace library the component
// uses; the levels that reached the sink, and the count of stderr lines.
struct Passed {
    std::vector<int> levels;
    std::size_t consoleLines;
};

Passed TraceEachLevel(SetBaseMgrTraceSinkFn setSink) {
    HostLog log;
    EXPECT_EQ(setSink(&HostLog::Sink, &log, 1), 0);
    ::testing::internal::CaptureStderr();
    for (int level = 0; level <= 3; ++level)
        CiMORVTrace::instance(std::string())->Traceout(level, "HostLevel", __FILE__, __LINE__, "one line");
    const std::string console = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(setSink(nullptr, nullptr, 1), 0);
    Passed passed{{}, 0};
    for (const PlainLine& line : log.Lines()) passed.levels.push_back(line.level);
    for (const char c : console) passed.consoleLines += c == '\n' ? 1 : 0;
    return passed;
}

// The service object's own level (2, set as it initialises) never overrides
// the host's choice: not before the first object, not while one lives, not
// after it is gone.
TEST_F(TraceSinkTest, TheHostsLevelHoldsBeforeDuringAndAfterAServiceObject) {
    const auto setLevel =
        reinterpret_cast<SetBaseMgrTraceLevelFn>(os::FindExport(traceLibrary_, "SetBaseMgrTraceLevel"));
    ASSERT_NE(setLevel, nullptr);
    service_->Release();
    service_ = nullptr;
    for (int chosen = 0; chosen <= 3; ++chosen) {
        SCOPED_TRACE("level " + std::to_string(chosen));
        std::vector<int> expected;
        for (int level = 0; level <= chosen; ++level) expected.push_back(level);
        ASSERT_EQ(setLevel(chosen), 0);

        Passed before = TraceEachLevel(setSink_);
        EXPECT_EQ(before.levels, expected) << "before a service object";
        EXPECT_EQ(before.consoleLines, expected.size());

        IBaseMgrService* service = component_.Get();
        ASSERT_NE(service, nullptr);
        Passed during = TraceEachLevel(setSink_);
        EXPECT_EQ(during.levels, expected) << "once a service object has initialised";
        EXPECT_EQ(during.consoleLines, expected.size());
        service->Release();

        Passed after = TraceEachLevel(setSink_);
        EXPECT_EQ(after.levels, expected) << "after the service object is gone";
        EXPECT_EQ(after.consoleLines, expected.size());
    }
    // Refused, and the choice stands.
    for (const int refused : {-1, 4, 1000}) EXPECT_EQ(setLevel(refused), -1) << refused;
    EXPECT_EQ(TraceEachLevel(setSink_).levels, (std::vector<int>{0, 1, 2, 3}));
}

}  // namespace
