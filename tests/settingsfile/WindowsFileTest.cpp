// SPDX-License-Identifier: MIT
// What only Windows can show: its own profile functions and the facility
// agree on what a settings file holds, in both directions, and the read-only
// attribute keeps a file from being replaced. Built for the Windows target
// only (run there or under Wine).
#include <gtest/gtest.h>

#include <windows.h>

#include "BaseMgrSettingsImpl.h"
#include "SettingFile.h"
#include "FileBytes.h"
#include "TemporaryFolder.h"

namespace {

// Reads one key through Windows' own lookup. The default "<missing>" keeps an absent key apart
// from one stored with an empty value. The buffer counts the terminating null, so a value above
// 511 characters would come back cut short.
std::string ProfileString(const std::string& path, const char* section, const char* key) {
    char buffer[512] = {};
    GetPrivateProfileStringA(section, key, "<missing>", buffer, sizeof buffer, path.c_str());
    return buffer;
}

class WindowsFileTest : public ::testing::Test {
protected:
    // Drops the settings object so that values set in one test don't reach the next. Tests that
    // use CSettingFileImpl give it their own path first.
    void TearDown() override { CBaseMgrSettingsImpl::destroy(); }

    TemporaryFolder folder;
    // Members are initialised in the order they are declared, so folder has to stand before path.
    std::string path = folder.File("client.ini");
};

TEST_F(WindowsFileTest, WindowsReadsWhatSaveSettingsWrote) {
    WriteBytes(path, "; shared\r\n[Video]\r\nCodec=H264\r\n");
    CBaseMgrSettingsImpl* settings = CBaseMgrSettingsImpl::instance();
    ASSERT_NE(settings, nullptr);
    settings->SetLanguage(0);
    settings->SetSIPLocalPort(5070);
    // A negative number, to show that the sign reaches the file as text.
    settings->SetRTPLocalPortBase(-3);
    settings->SetEnableIPv6(1);
    ASSERT_EQ(settings->SaveSettings(path.c_str()), 0);

    EXPECT_EQ(ProfileString(path, "BaseMgrSetting", "Language"), "chinese");
    // Section and key are spelled in another case on purpose, since Windows matches names without
    // regard to case.
    EXPECT_EQ(GetPrivateProfileIntA("basemgrsetting", "SIPLOCALPORT", 0, path.c_str()), 5070u);
    EXPECT_EQ(ProfileString(path, "BaseMgrSetting", "RTPLocalPortBase"), "-3");
    // This test never sets EnableEncrypt, yet the save writes the key with its current value.
    EXPECT_EQ(ProfileString(path, "BaseMgrSetting", "EnableEncrypt"), "0");
    EXPECT_EQ(ProfileString(path, "BaseMgrSetting", "EnableIPv6"), "1");
    EXPECT_EQ(ProfileString(path, "Video", "Codec"), "H264");
}

TEST_F(WindowsFileTest, ValuesThatNeedQuotesReadTheSameOnBothSides) {
    CSettingFileImpl* file = CSettingFileImpl::instance();
    file->SetFileName(path);
    // Blanks at the ends and a matching outer pair of quotes are what a Windows read strips, so
    // these values come back whole only if the writer protects them. The empty string must be
    // found as empty, not as "<missing>".
    const char* const values[] = {"  padded  ", "\"quoted\"", "'single'", "a=b;c", "\xD6\xD0\xCE\xC4", ""};
    int index = 0;
    for (const char* value : values) {
        // Each value gets its own key, Key0 to Key5, so every save edits a file that already holds
        // the earlier ones.
        const std::string key = "Key" + std::to_string(index++);
        ASSERT_TRUE(file->SetValue("Odd", key, value));
        EXPECT_EQ(ProfileString(path, "Odd", key.c_str()), value) << key;
    }
}

TEST_F(WindowsFileTest, FacilityReadsWhatWindowsWrote) {
    WriteBytes(path, "; written by hand first\r\n[Other]\r\nx=1\r\n");
    ASSERT_TRUE(WritePrivateProfileStringA("BaseMgrSetting", "Language", "english", path.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("BaseMgrSetting", "SIPLocalPort", "5090", path.c_str()));
    // Neither 0 nor 1, so the load has to keep the number itself rather than reduce it to a
    // switch.
    ASSERT_TRUE(WritePrivateProfileStringA("BaseMgrSetting", "EnableIPv6", "7", path.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Other", "Spaced", "  in quotes  ", path.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Other", "Quoted", "\"kept\"", path.c_str()));

    CBaseMgrSettingsImpl* settings = CBaseMgrSettingsImpl::instance();
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(settings->LoadSettings(path.c_str()), 0);
    EXPECT_EQ(settings->GetLanguage(), 1);
    EXPECT_EQ(settings->GetSIPLocalPort(), 5090);
    EXPECT_EQ(settings->GetEnableIPv6(), 7);

    CSettingFileImpl* file = CSettingFileImpl::instance();
    file->SetFileName(path);
    for (const char* key : {"x", "Spaced", "Quoted"}) {
        std::string value;
        EXPECT_TRUE(file->GetValue("Other", key, value)) << key;
        // Windows' own answer is the expected text, not the string written above, because reading
        // strips outer blanks and one pair of quotes.
        EXPECT_EQ(value, ProfileString(path, "Other", key)) << key;
    }
}

TEST_F(WindowsFileTest, ReadOnlyFileIsLeftAsItWas) {
    const std::string before = "; theirs\r\n[BaseMgrSetting]\r\nSIPLocalPort=5999\r\n";
    WriteBytes(path, before);
    // Set only after WriteBytes, which could not open a read-only file for writing.
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    CBaseMgrSettingsImpl* settings = CBaseMgrSettingsImpl::instance();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->SaveSettings(path.c_str()), -1);
    // Windows refuses to delete a read-only file, so the attribute is cleared before the folder is
    // cleaned up. The check above is an EXPECT, so this line runs even when it fails.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"client.ini"}) << "no temporary left behind";
}

// A file that is there but cannot be read: the load changes no setting (the
// IPv6 switch included), and a save leaves it as it was.
TEST_F(WindowsFileTest, AFileThatExistsButCannotBeReadChangesNoSettingAndIsNotOverwritten) {
    CBaseMgrSettingsImpl* settings = CBaseMgrSettingsImpl::instance();
    ASSERT_NE(settings, nullptr);
    const std::string overBound = folder.File("large.ini");
    // One byte over kMostBytes and nothing but line ends, so the size, not the content, makes the
    // load fail.
    WriteBytes(overBound, std::string(CSettingFileImpl::kMostBytes + 1, '\n'));
    const std::string aFolder = folder.File("folder.ini");
    ASSERT_TRUE(CreateDirectoryA(aFolder.c_str(), nullptr));
    for (const std::string& name : {overBound, aFolder}) {
        SCOPED_TRACE(name);
        settings->SetSIPLocalPort(5061);
        // Set again for each name, as both passes share one settings object; a load that reset the
        // switch to 0 or 1 would show against 7.
        settings->SetEnableIPv6(7);
        EXPECT_EQ(settings->LoadSettings(name.c_str()), -1);
        EXPECT_EQ(settings->GetEnableIPv6(), 7);
        EXPECT_EQ(settings->SaveSettings(name.c_str()), -1);
    }
    EXPECT_EQ(ReadBytes(overBound), std::string(CSettingFileImpl::kMostBytes + 1, '\n'));
    EXPECT_EQ(GetFileAttributesA(aFolder.c_str()) & FILE_ATTRIBUTE_DIRECTORY,
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
}

}  // namespace
