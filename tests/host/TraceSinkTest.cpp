// The trace sink of include/BaseMgrTraceSink.h, used as a host uses it: the
// registration found by name in the trace library, the component driven only
// through include/.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "BaseMgrTraceSink.h"
#include "IBaseMgrService.h"
#include "IBaseMgrSettings.h"
#include "LoadedComponent.h"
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

}  // namespace
