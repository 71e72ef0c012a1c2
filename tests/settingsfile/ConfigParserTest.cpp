// SPDX-License-Identifier: MIT
// Python's configparser reads what the facility writes. Python runs on the
// build machine, so this is built for native targets only.
#include <gtest/gtest.h>

#include <cstdlib>

#include "BaseMgrSettingsImpl.h"
#include "SettingFile.h"
#include "FileBytes.h"
#include "TemporaryFolder.h"

namespace {

// Saves the settings into an INI file that already has content, adds two values directly through
// CSettingFileImpl, then lets a Python script print each section and compares its output with the
// expected text.
TEST(ConfigParser, ReadsTheKeysThatWeWriteIntoASharedFile) {
    const std::string python = BASEMGR_PYTHON3;
    if (python.empty()) GTEST_SKIP() << "no python3 was found when the build was configured";

    TemporaryFolder folder;
    const std::string path = folder.File("client.ini");
    // Language=english must be replaced by chinese, while the Video section is not ours and has to
    // survive the save.
    WriteBytes(path, "; shared\n[Video]\nCodec = H264\n\n[BaseMgrSetting]\nLanguage=english\n");
    CBaseMgrSettingsImpl* settings = CBaseMgrSettingsImpl::instance();
    ASSERT_NE(settings, nullptr);
    settings->SetLanguage(0);
    settings->SetSIPLocalPort(5070);
    settings->SetEnableIPv6(1);
    ASSERT_EQ(settings->SaveSettings(path.c_str()), 0);
    CSettingFileImpl* file = CSettingFileImpl::instance();
    // Bytes beyond ASCII, an equals sign and a semicolon must all come back as part of the value:
    // the reader has to split at the first = only and not start a comment at the semicolon.
    ASSERT_TRUE(file->SetValue("BaseMgrSetting", "Nickname", "\xD6\xD0\xCE\xC4 a=b; c"));
    ASSERT_TRUE(file->SetValue("Audio", "Gain", -3));
    CBaseMgrSettingsImpl::destroy();

    const std::string out = folder.File("out.txt");
    for (const char* section : {"BaseMgrSetting", "Audio", "Video"}) {
        SCOPED_TRACE(section);
        // std::system returns only a status, so the script's output goes through a file; the
        // quotes keep paths with spaces in one piece.
        const std::string command = "\"" + python + "\" \"" + BASEMGR_CONFIGPARSER_SCRIPT + "\" \"" + path + "\" " +
                                    section + " > \"" + out + "\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::string expected =
            std::string(section) == "Audio" ? "Gain=-3\n"
            : std::string(section) == "Video"
                ? "Codec=H264\n"
                : "Language=chinese\nSIPLocalPort=5070\nRTPLocalPortBase=10500\nEnableEncrypt=0\nEnableIPv6=1\n"
                  "Nickname=\xD6\xD0\xCE\xC4 a=b; c\n";
        EXPECT_EQ(ReadBytes(out), expected);
    }
}

}  // namespace
