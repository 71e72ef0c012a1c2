// SPDX-License-Identifier: MIT
// Other processes at one settings file on Windows: writers that never undo
// each other's changes, loads that see one version, and symbolic links that
// stay links. The other processes are the small writer program beside this
// test; links are made with CreateSymbolicLink. Built for the Windows target
// only (run there or under Wine).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <windows.h>

#include "BaseMgrSettingsImpl.h"
#include "FileBytes.h"
#include "StartProcessWin32.h"
#include "TemporaryFolder.h"

namespace {

std::string WriterProgram() {
    char self[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string path(self, length);
    return path.substr(0, path.find_last_of("\\/") + 1) + SETTINGS_WRITER_FILE_NAME;
}

// The writer program with the given arguments, ended when the object goes.
class Writer {
public:
    explicit Writer(const std::string& arguments) {
        std::string line = "\"" + WriterProgram() + "\" " + arguments;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        started_ = StartProcess(nullptr, &line[0], false, 0, nullptr, startup, info_);
        if (started_) CloseHandle(info_.hThread);
    }
    ~Writer() {
        if (!started_) return;
        if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info_.hProcess, 250);
        WaitForSingleObject(info_.hProcess, INFINITE);
        CloseHandle(info_.hProcess);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    bool Started() const { return started_; }
    // The exit code; -1 when it did not end in time.
    long Wait(DWORD timeoutMs) {
        if (WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(info_.hProcess, &code);
        return static_cast<long>(code);
    }
    bool Running() const { return WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }

private:
    bool started_ = false;
    PROCESS_INFORMATION info_{};
};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Read by Windows' own profile functions.
std::string ValueIn(const std::string& path, const char* section, const char* key) {
    char buffer[512] = {};
    GetPrivateProfileStringA(section, key, "<missing>", buffer, sizeof buffer, path.c_str());
    return buffer;
}

class WindowsSharedFileTest : public ::testing::Test {
protected:
    void TearDown() override { CBaseMgrSettingsImpl::destroy(); }

    TemporaryFolder folder;
    std::string path = folder.File("client.ini");
};

TEST_F(WindowsSharedFileTest, WritersInOtherProcessesNeverUndoEachOthersChanges) {
    WriteBytes(path, "; shared by the client's components\r\n[Video]\r\nCodec=H264\r\n");
    // Another key of the same section, another section, and the component.
    Writer sameSection(Quoted(path) + " key Video Bitrate 200");
    Writer otherSection(Quoted(path) + " key Audio Gain 200");
    Writer component(Quoted(path) + " save 200");
    ASSERT_TRUE(sameSection.Started() && otherSection.Started() && component.Started());
    EXPECT_EQ(sameSection.Wait(240000), 0);
    EXPECT_EQ(otherSection.Wait(240000), 0);
    EXPECT_EQ(component.Wait(240000), 0);

    EXPECT_EQ(ValueIn(path, "Video", "Codec"), "H264");
    EXPECT_EQ(ValueIn(path, "Video", "Bitrate"), "199");
    EXPECT_EQ(ValueIn(path, "Audio", "Gain"), "199");
    EXPECT_EQ(ValueIn(path, "BaseMgrSetting", "SIPLocalPort"), "6199");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"client.ini"});
}

TEST_F(WindowsSharedFileTest, ALoadAppliesFiveValuesOfOneVersion) {
    Writer saver(Quoted(path) + " alternate");
    ASSERT_TRUE(saver.Started());
    int loads = 0;
    int seen[2] = {0, 0};
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end || seen[0] == 0 || seen[1] == 0) {
        ASSERT_TRUE(saver.Running()) << "the saver ended with " << saver.Wait(0);
        ASSERT_LT(loads, 1000000) << "the saver made no progress";
        CBaseMgrSettingsImpl::destroy();
        CBaseMgrSettingsImpl* settings = CBaseMgrSettingsImpl::instance();
        ASSERT_NE(settings, nullptr);
        settings->SetSIPLocalPort(1);
        ASSERT_EQ(settings->LoadSettings(path.c_str()), 0);
        ++loads;
        const int language = settings->GetLanguage();
        const int sip = settings->GetSIPLocalPort();
        const int rtp = settings->GetRTPLocalPortBase();
        const int ipv6 = settings->GetEnableIPv6();
        if (sip == 1) continue;  // before the first save
        if (language == 1 && sip == 5060 && rtp == 10500 && ipv6 == 0) {
            ++seen[0];
        } else if (language == 0 && sip == 5070 && rtp == 20000 && ipv6 == 1) {
            ++seen[1];
        } else {
            ADD_FAILURE() << "load " << loads << " mixed two versions: language " << language << ", ports " << sip
                          << " and " << rtp << ", IPv6 " << ipv6;
            break;
        }
    }
    RecordProperty("loads", loads);
}

bool IsLink(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Links need developer mode or a privilege on Windows, and Wine's
// CreateSymbolicLink reports success without making one; without a link the
// test says so and skips (the POSIX suite covers links under Linux).
TEST_F(WindowsSharedFileTest, SaveThroughALinkOrAChainOfTwoReplacesTheTarget) {
    const std::string target = folder.File("client.ini");
    const std::string middle = folder.File("middle.ini");
    const std::string link = folder.File("link.ini");
    WriteBytes(target, "[Video]\r\nCodec=H264\r\n");
    constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    const bool made = CreateSymbolicLinkA(middle.c_str(), target.c_str(), kUnprivileged) &&
                      CreateSymbolicLinkA(link.c_str(), middle.c_str(), kUnprivileged);
    const DWORD error = GetLastError();
    if (!made || !IsLink(link) || !IsLink(middle)) {
        GTEST_SKIP() << "no symbolic link could be made here (CreateSymbolicLink " << (made ? "succeeded" : "failed")
                     << ", error " << error << ")";
    }
    CBaseMgrSettingsImpl* settings = CBaseMgrSettingsImpl::instance();
    ASSERT_NE(settings, nullptr);
    int port = 5070;
    for (const std::string& name : {link, middle}) {
        settings->SetSIPLocalPort(++port);
        ASSERT_EQ(settings->SaveSettings(name.c_str()), 0) << name;
        for (const std::string& each : {link, middle}) EXPECT_TRUE(IsLink(each)) << each << " is a link no more";
        EXPECT_EQ(ValueIn(target, "BaseMgrSetting", "SIPLocalPort"), std::to_string(port)) << name;
        EXPECT_EQ(ValueIn(target, "Video", "Codec"), "H264");
    }
}

// A link planted under the lock file's name: the lock is never taken
// through it, so the save fails, and the file it leads to survives the
// delete-on-close that ends every lock.
TEST_F(WindowsSharedFileTest, APlantedLockLinkFailsTheSaveAndRemovesNothingElse) {
    const std::string victim = folder.File("victim.ini");
    const std::string before = "[BaseMgrSetting]\r\nSIPLocalPort=5999\r\n";
    WriteBytes(path, before);
    WriteBytes(victim, "keep me\r\n");
    constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    const std::string lock = path + ".lock";
    const bool made = CreateSymbolicLinkA(lock.c_str(), victim.c_str(), kUnprivileged);
    const DWORD error = GetLastError();
    if (!made || !IsLink(lock)) {
        GTEST_SKIP() << "no symbolic link could be made here (CreateSymbolicLink " << (made ? "succeeded" : "failed")
                     << ", error " << error << ")";
    }
    CBaseMgrSettingsImpl* settings = CBaseMgrSettingsImpl::instance();
    ASSERT_NE(settings, nullptr);
    settings->SetSIPLocalPort(5070);
    EXPECT_EQ(settings->SaveSettings(path.c_str()), -1);
    EXPECT_EQ(ReadBytes(victim), "keep me\r\n");
    EXPECT_EQ(ReadBytes(path), before);
}

}  // namespace
