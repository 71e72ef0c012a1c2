// SPDX-License-Identifier: MIT
#include "HostProgramFixture.h"

#include <filesystem>

#include "FreePort.h"
#include "TestProgramFolder.h"

namespace fs = std::filesystem;

// Gives each test a temporary folder, launches the host program with output folders inside it, and
// picks apart the text that comes back. SetUp must run first, since the settings path and the
// output folders are built from folder_. Run and Start draw on one counter, so repeated launches
// in a test keep their output apart.
void HostProgramTest::SetUp() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A parameterized test's name holds a slash, as in "IsNeverLoaded/LibraryPath", which would
    // act as a folder separator in the path.
    for (char& c : name)
        if (c == '/') c = '-';
    temporaryFolder_ = std::make_unique<TemporaryFolder>("basemgr-hostprogram-" + name);
    folder_ = temporaryFolder_->Path().string();
    // A fatal failure here makes GoogleTest skip the test body, but TearDown still runs.
    ASSERT_FALSE(folder_.empty());
}

void HostProgramTest::TearDown() {
    // Keep has to come before the reset, which destroys the object.
    if (temporaryFolder_ != nullptr && HasFailure()) temporaryFolder_->Keep();
    temporaryFolder_.reset();
}

std::string FreeSipPortSetting() { return "SIPLocalPort=" + std::to_string(RecentlyFreePort()); }

std::string HostProgramTest::SettingsFile() const { return (fs::path(folder_) / "basemgr.ini").string(); }

std::string HostProgramTest::BinFolder() { return TestProgramFolder(); }

std::string HostProgramTest::ProgramPath() { return BinFolder() + BASEMGR_HOST_FILE_NAME; }

std::string HostProgramTest::NextOutputFolder() {
    const fs::path folder = fs::path(folder_) / ("run" + std::to_string(++runs_));
    fs::create_directories(folder);
    return folder.string();
}

ChildResult HostProgramTest::Run(const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& environment) {
    ChildResult result = RunChild(ProgramPath(), arguments, environment, NextOutputFolder());
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which this function
    // cannot do.
    EXPECT_FALSE(result.timedOut) << "still running after 60 s";
    return result;
}

std::unique_ptr<ChildProcess> HostProgramTest::Start(const std::vector<std::string>& arguments,
                                                     const std::vector<std::string>& environment) {
    return std::make_unique<ChildProcess>(ProgramPath(), arguments, environment, NextOutputFolder());
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // "a\r\n\nb" gives "a", "" and "b"; a newline at the very end adds no empty last line.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& parts) {
    std::size_t from = 0;
    for (const std::string& part : parts) {
        const std::size_t at = text.find(part, from);
        if (at == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << part << "\" missing or out of order in:\n" << text;
        // Goes on behind the whole match, so parts cannot overlap: "aa" then "a" fails on the text
        // "aa".
        from = at + part.size();
    }
    return ::testing::AssertionSuccess();
}

std::string JsonField(const std::string& line, const std::string& name) {
    // The closing quote and colon keep "reason" from matching "reason_code".
    const std::string key = "\"" + name + "\":";
    const std::size_t at = line.find(key);
    if (at == std::string::npos) return std::string();
    std::size_t start = at + key.size();
    if (start < line.size() && line[start] == '"') {
        std::string value;
        for (std::size_t i = start + 1; i < line.size() && line[i] != '"'; ++i) {
            // Steps over the backslash, so an escaped quote is added to the value instead of
            // ending it.
            if (line[i] == '\\' && i + 1 < line.size()) ++i;
            value += line[i];
        }
        return value;
    }
    // A bare value runs to the next comma or brace, so {"reason_code":104} gives 104.
    const std::size_t end = line.find_first_of(",}", start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void ExpectRunEndedAndSaved(const ChildResult& result, const std::string& settingsFile) {
    // Every test starts without the file: only the run can have written it.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(fs::is_regular_file(settingsFile)) << "the run did not save " << settingsFile;
}
