// SPDX-License-Identifier: MIT
// The facility reads settings files as Windows' own profile functions do:
// each file of the table, written byte for byte, is read through
// GetPrivateProfileStringA and through CSettingFileImpl::GetValue, and every
// answer (found or not, and the text) must agree. Windows only: the profile
// functions are the reference (built by the mingw-w64 tree, run under Wine).
// A save to a UTF-16 file is checked the same way, and stays UTF-16.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "BaseMgrSettingsImpl.h"
#include "FileBytes.h"
#include "SettingFile.h"
#include "TemporaryFolder.h"
#include "Utf16Bytes.h"

namespace {

const char kMissing[] = "<missing>";

std::string WindowsReads(const std::string& path, const std::string& section, const std::string& key) {
    std::vector<char> buffer(65536);
    const DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), kMissing, buffer.data(),
                                                  static_cast<DWORD>(buffer.size()), path.c_str());
    return std::string(buffer.data(), length);
}

std::string WeRead(const std::string& path, const std::string& section, const std::string& key) {
    CSettingFileImpl* file = CSettingFileImpl::instance();
    file->SetFileName(path);
    std::string value;
    return file->GetValue(section, key, value) ? value : kMissing;
}

struct TrickyFile {
    const char* what;
    std::string bytes;
    // Besides the settings' own keys in "BaseMgrSetting".
    std::vector<std::pair<std::string, std::string>> alsoAsked;
};

const std::string kSettings = "[BaseMgrSetting]\r\nLanguage=english\r\nSIPLocalPort=5070\r\n";

std::vector<TrickyFile> TrickyFiles() {
    const std::string longValue(3000, 'x');
    const std::string longComment = "; " + std::string(100000, '-') + "\r\n";
    return {
        {"plain, CR LF", kSettings, {}},
        {"LF only", "[BaseMgrSetting]\nLanguage=english\nSIPLocalPort=5070\n", {}},
        {"lone CR", "[BaseMgrSetting]\rLanguage=english\rSIPLocalPort=5070\r", {}},
        {"mixed line endings", "[BaseMgrSetting]\r\nLanguage=english\nSIPLocalPort=5070\rEnableIPv6=1\r\n", {}},
        {"no final line ending", "[BaseMgrSetting]\r\nSIPLocalPort=5070", {}},
        {"blanks around names and values",
         " \t[BaseMgrSetting] \r\n  SIPLocalPort \t=\t 5070  \r\n\tLanguage= english\r\n",
         {}},
        {"blanks inside the brackets", "[ BaseMgrSetting ]\r\nSIPLocalPort=5070\r\n", {}},
        {"tab and ^Z inside the brackets", "[\tBaseMgrSetting\x1a]\r\nSIPLocalPort=5070\r\n", {}},
        {"text after the bracket", "[ BaseMgrSetting ] ; ours\r\nSIPLocalPort=5070\r\n", {}},
        {"a bracket after the blanks",
         "[BaseMgrSetting ] ]\r\nSIPLocalPort=5070\r\n",
         {{"BaseMgrSetting ]", "SIPLocalPort"}}},
        {"case of names", "[baseMGRsetting]\r\nsiplocalport=5070\r\nLANGUAGE=english\r\n", {}},
        {"double quotes", "[BaseMgrSetting]\r\nLanguage=\"english\"\r\nSIPLocalPort=\" 5070 \"\r\n", {}},
        {"single quotes", "[BaseMgrSetting]\r\nLanguage='english'\r\n", {}},
        {"unmatched quotes", "[BaseMgrSetting]\r\nLanguage=\"english'\r\nSIPLocalPort=\"\r\n", {}},
        {"inline comment is value", "[BaseMgrSetting]\r\nSIPLocalPort=5070 ; the port\r\n", {}},
        {"comment lines", "[BaseMgrSetting]\r\n;SIPLocalPort=1\r\n  ; Language=x\r\nLanguage=english\r\n", {}},
        {"'#' starts a key, not a comment",
         "[BaseMgrSetting]\r\n#SIPLocalPort=1\r\n",
         {{"BaseMgrSetting", "#SIPLocalPort"}}},
        {"duplicate sections: the first only",
         "[BaseMgrSetting]\r\nLanguage=english\r\n[Other]\r\nx=1\r\n[BASEMGRSETTING]\r\nSIPLocalPort=5070\r\n",
         {}},
        {"duplicate sections, blanks in the first",
         "[ BaseMgrSetting ]\r\nSIPLocalPort=1\r\n[BaseMgrSetting]\r\n"
         "SIPLocalPort=2\r\nLanguage=chinese\r\n",
         {}},
        {"duplicate keys: the first", "[BaseMgrSetting]\r\nSIPLocalPort=1\r\nsiplocalport=2\r\n", {}},
        {"UTF-8 mark", "\xEF\xBB\xBF" + kSettings, {}},
        {"UTF-8 mark, then blanks", "\xEF\xBB\xBF  [BaseMgrSetting]\r\nSIPLocalPort=5070\r\n", {}},
        {"UTF-16 LE with mark", Utf16Bytes(u"[BaseMgrSetting]\r\nLanguage=english\r\nSIPLocalPort=5070\r\n"), {}},
        {"UTF-16 LE, LF and blanks", Utf16Bytes(u" [ BaseMgrSetting ]\n SIPLocalPort = '5070'\n"), {}},
        {"UTF-16 BE with mark", Utf16Bytes(u"[BaseMgrSetting]\r\nSIPLocalPort=5070\r\n", true), {}},
        {"UTF-16 without mark", Utf16Bytes(u"[BaseMgrSetting]\r\nSIPLocalPort=5070\r\n").substr(2), {}},
        {"UTF-16 with two marks", Utf16Bytes(u"\uFEFF[BaseMgrSetting]\r\nSIPLocalPort=5070\r\n"), {}},
        {"long value", "[BaseMgrSetting]\r\nLanguage=" + longValue + "\r\nSIPLocalPort=5070\r\n", {}},
        {"long comment first", longComment + kSettings, {}},
        {"empty values", "[BaseMgrSetting]\r\nLanguage=\r\nSIPLocalPort=  \r\n", {}},
        {"'=' inside a value", "[BaseMgrSetting]\r\nLanguage=a=b\r\n", {}},
        {"section name with a bracket", "[a]b]\r\nk=v\r\n", {{"a]b", "k"}, {"a", "k"}}},
        {"header without its bracket",
         "[BaseMgrSetting\r\nSIPLocalPort=5070\r\n",
         {{"[BaseMgrSetting", "SIPLocalPort"}}},
        {"keys before any section", "SIPLocalPort=1\r\n[BaseMgrSetting]\r\nLanguage=english\r\n", {}},
        {"bytes of another code page", "[BaseMgrSetting]\r\nLanguage=\xD6\xD0\xCE\xC4\r\n", {}},
        {"empty file", "", {}},
        {"blanks only", " \r\n\t\r\n", {}},
    };
}

class WindowsProfileTableTest : public ::testing::Test {
protected:
    void TearDown() override {
        CBaseMgrSettingsImpl::destroy();
        CSettingFileImpl::destroy();
    }

    TemporaryFolder folder;
};

TEST_F(WindowsProfileTableTest, EveryTrickyFileReadsAsWindowsReadsIt) {
    const char* const keys[] = {"Language", "SIPLocalPort", "RTPLocalPortBase", "EnableEncrypt", "EnableIPv6"};
    int index = 0;
    for (const TrickyFile& file : TrickyFiles()) {
        SCOPED_TRACE(file.what);
        // A file of its own each: Windows may keep a file it has read.
        const std::string path = folder.File("tricky" + std::to_string(index++) + ".ini");
        WriteBytes(path, file.bytes);
        std::vector<std::pair<std::string, std::string>> asked = file.alsoAsked;
        for (const char* key : keys) asked.emplace_back("BaseMgrSetting", key);
        for (const auto& [section, key] : asked) {
            EXPECT_EQ(WeRead(path, section, key), WindowsReads(path, section, key)) << "[" << section << "] " << key;
        }
    }
}

// Where we keep our own reading: no stored file needs Windows' answer, and
// ours is the one our writer relies on. Both answers are pinned, so that a
// change on either side shows.
TEST_F(WindowsProfileTableTest, KnownDifferencesStayAsTheyAre) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* key;
        const char* windows;
        const char* ours;
    };
    const Case cases[] = {
        // A line without '=' is a key with an empty value: an edit of it
        // gives it one in place, where Windows writes it too.
        {"key without '='", "[BaseMgrSetting]\r\nLanguage\r\n", "Language", kMissing, ""},
        // A comment is no key, also for a lookup spelled with the ';' (which
        // our writer refuses).
        {"comment asked as a key", "[BaseMgrSetting]\r\n;SIPLocalPort=1\r\n", ";SIPLocalPort", "1", kMissing},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.File("differs" + std::to_string(index++) + ".ini");
        WriteBytes(path, c.bytes);
        EXPECT_EQ(WindowsReads(path, "BaseMgrSetting", c.key), c.windows);
        EXPECT_EQ(WeRead(path, "BaseMgrSetting", c.key), c.ours);
    }
}

TEST_F(WindowsProfileTableTest, SaveToAUtf16FileKeepsItUtf16) {
    const std::string path = folder.File("notepad.ini");
    WriteBytes(path, Utf16Bytes(u"; \u4e2d\r\n[ BaseMgrSetting ]\r\nSIPLocalPort=5060\r\n[Other]\r\nx=1\r\n"));
    CBaseMgrSettingsImpl* settings = CBaseMgrSettingsImpl::instance();
    ASSERT_NE(settings, nullptr);
    settings->SetSIPLocalPort(5070);
    settings->SetEnableIPv6(1);
    ASSERT_EQ(settings->SaveSettings(path.c_str()), 0);

    const std::string bytes = ReadBytes(path);
    const std::string rtp = std::to_string(settings->GetRTPLocalPortBase());
    EXPECT_EQ(bytes, Utf16Bytes(u"; \u4e2d\r\n[ BaseMgrSetting ]\r\nSIPLocalPort=5070\r\nLanguage=english\r\n"
                                u"RTPLocalPortBase=" +
                                std::u16string(rtp.begin(), rtp.end()) +
                                u"\r\nEnableEncrypt=0\r\nEnableIPv6=1\r\n[Other]\r\nx=1\r\n"))
        << "the new keys after the section's last key, in UTF-16 with CR LF";
    EXPECT_EQ(WindowsReads(path, "BaseMgrSetting", "SIPLocalPort"), "5070");
    EXPECT_EQ(WindowsReads(path, "BaseMgrSetting", "EnableIPv6"), "1");
    EXPECT_EQ(WindowsReads(path, "Other", "x"), "1");
}

}  // namespace
