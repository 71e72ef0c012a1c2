// SPDX-License-Identifier: MIT
// What only a POSIX system can show: file modes, a file that the process may
// not write, a FIFO in the place of the file, and injected allocation failures
// reaching into the common element library (operator new is replaced for the
// whole process only on ELF systems; a Windows DLL keeps its own).
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "AllocationFailure.h"
#include "AsAnotherUser.h"
#include "BaseMgrSettingsImpl.h"
#include "IniDocument.h"
#include "SettingFile.h"
#include "FileBytes.h"
#include "TemporaryFolder.h"
#include "TraceRecorder.h"

namespace {

unsigned ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    return info.st_mode & 0777u;
}

class PosixFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldMask = umask(022);
        path = folder.File("client.ini");
    }
    void TearDown() override {
        CBaseMgrSettingsImpl::destroy();
        umask(oldMask);
    }

    TemporaryFolder folder;
    std::string path;
    mode_t oldMask = 0;
};

TEST_F(PosixFileTest, NewFileIsOwnerOnlyAndAReplacedFileKeepsItsMode) {
    CSettingFileImpl* file = CSettingFileImpl::instance();
    file->SetFileName(path);
    ASSERT_TRUE(file->SetValue("S", "k", "1"));
    EXPECT_EQ(ModeOf(path), 0600u);

    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    ASSERT_TRUE(file->SetValue("S", "k", "2"));
    EXPECT_EQ(ModeOf(path), 0644u);
}

TEST_F(PosixFileTest, FileThatMayNotBeWrittenIsLeftAsItWas) {
    // The folder is open to everyone, so only the file's own mode stands in
    // the way: a rename alone would replace the file.
    ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);
    const std::string before = "; theirs\r\n[BaseMgrSetting]\r\nSIPLocalPort=5999\r\n";
    WriteBytes(path, before);
    ASSERT_EQ(chmod(path.c_str(), geteuid() == 0 ? 0644 : 0444), 0);

    CBaseMgrSettingsImpl* settings = CBaseMgrSettingsImpl::instance();
    ASSERT_NE(settings, nullptr);
    {
        AsAnotherUser user;
        CSettingFileImpl* file = CSettingFileImpl::instance();
        file->SetFileName(path);
        EXPECT_FALSE(file->SetValue("BaseMgrSetting", "SIPLocalPort", "5060"));
        EXPECT_EQ(settings->SaveSettings(path.c_str()), -1);
        EXPECT_EQ(settings->LoadSettings(path.c_str()), 0) << "reading is still allowed";
    }
    EXPECT_EQ(settings->GetSIPLocalPort(), 5999);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"client.ini"}) << "no temporary left behind";
}

TEST_F(PosixFileTest, FifoInThePlaceOfTheFileNeitherHangsNorIsWritten) {
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    CSettingFileImpl* file = CSettingFileImpl::instance();
    file->SetFileName(path);
    std::string value;
    EXPECT_FALSE(file->GetValue("S", "k", value));
    EXPECT_FALSE(file->SetValue("S", "k", "1"));
    struct stat info {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(PosixFileTest, WithoutTheFacilityBothOperationsTraceAndFail) {
    CBaseMgrSettingsImpl* settings = CBaseMgrSettingsImpl::instance();
    ASSERT_NE(settings, nullptr);
    CSettingFileImpl::destroy();
    settings->SetEnableIPv6(5);
    TraceRecorder traces;
    for (int round = 0; round < 2; ++round) {
        testing_support::AllocationFailureGuard noFacility(0);  // the facility's object is the first allocation
        EXPECT_EQ(round == 0 ? settings->SaveSettings(path.c_str()) : settings->LoadSettings(path.c_str()), -1);
    }
    ASSERT_EQ(traces.Lines().size(), 2u);
    for (const TraceRecord& line : traces.Lines()) {
        EXPECT_EQ(line.level, 0);
        EXPECT_EQ(line.module, "SettingFileService");
        EXPECT_EQ(line.message, "Can not get settings inferface: make sure SettingFileService.dll is exist!");
    }
    EXPECT_EQ(settings->GetEnableIPv6(), 5);
    EXPECT_TRUE(folder.Entries().empty());
}

// Every allocation of a save fails in turn. Whenever one fails the save must
// say so and leave the old file whole: the five keys reach the file together
// or not at all.
TEST_F(PosixFileTest, SaveThatLostAValueNeverReportsSuccess) {
    CBaseMgrSettingsImpl* settings = CBaseMgrSettingsImpl::instance();
    ASSERT_NE(settings, nullptr);
    settings->SetSIPLocalPort(5070);
    settings->SetEnableIPv6(3);
    const char* const keys[] = {"Language", "SIPLocalPort", "RTPLocalPortBase", "EnableEncrypt", "EnableIPv6"};
    const char* const values[] = {"english", "5070", "10500", "0", "3"};
    const std::string old = "; theirs\r\n[BaseMgrSetting]\r\nSIPLocalPort=5999\r\nEnableIPv6=0\r\n";
    std::size_t failures = 0;
    for (std::size_t n = 0;; ++n) {
        ASSERT_LT(n, 100000u) << "the save never ran without a failure";
        WriteBytes(path, old);
        int result = 0;
        std::size_t failed = 0;
        {
            testing_support::AllocationFailureGuard fail(n);
            result = settings->SaveSettings(path.c_str());
            failed = testing_support::FailedAllocations();
        }
        if (failed == 0) {
            EXPECT_EQ(result, 0);
            const IniDocument document(ReadBytes(path));
            for (std::size_t k = 0; k < 5; ++k) {
                std::string value;
                EXPECT_TRUE(document.Find("BaseMgrSetting", keys[k], value)) << keys[k];
                EXPECT_EQ(value, values[k]) << keys[k];
            }
            break;
        }
        ++failures;
        EXPECT_EQ(result, -1) << "allocation " << n << " failed, yet the save was reported done";
        EXPECT_EQ(ReadBytes(path), old) << "allocation " << n << " failed, yet the file changed";
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"client.ini"}) << "allocation " << n;
    }
    EXPECT_GT(failures, 5u);
}

}  // namespace
