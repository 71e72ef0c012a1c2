// SPDX-License-Identifier: MIT
// SaveSettings and LoadSettings of the settings object, on real files.
#include <gtest/gtest.h>

#include <filesystem>

#include "BaseMgrSettingsImpl.h"
#include "CiMORVError.h"
#include "FileBytes.h"
#include "TemporaryFolder.h"

namespace {

// Saves and loads the process-wide settings object through a real file in a temporary folder, then
// compares the file's bytes and the getters' answers. Because that object and the error texts
// outlive a single call, the fixture drops both around each test, and Restart swaps them in
// mid-test so that a value seen after a load must have come from the file. LoadFrom goes the other
// way: it keeps the object and feeds it given bytes. The constant is what an untouched object
// saves, and the expected bytes of other tests start from it.
const std::string kSavedByANewObject =
    "[BaseMgrSetting]\r\nLanguage=english\r\nSIPLocalPort=5060\r\nRTPLocalPortBase=10500\r\n"
    "EnableEncrypt=0\r\nEnableIPv6=0\r\n";

class SaveLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A load also sets the language of the error texts, so a language left by an earlier test
        // must go before this one begins.
        CiMORVError::destroy();
        settings = CBaseMgrSettingsImpl::instance();
        ASSERT_NE(settings, nullptr);
        path = folder.File("client.ini");
    }
    void TearDown() override {
        CBaseMgrSettingsImpl::destroy();
        CiMORVError::destroy();
    }
    // A new settings object, as in a later run of the client.
    void Restart() {
        // Without the destroy, instance() would hand back the old object with its values still in
        // memory, and a load that read nothing would pass.
        CBaseMgrSettingsImpl::destroy();
        CiMORVError::destroy();
        settings = CBaseMgrSettingsImpl::instance();
        ASSERT_NE(settings, nullptr);
    }
    // Values set before the call stay in the object, so a test can see which of them the load
    // leaves alone.
    void LoadFrom(const std::string& bytes) {
        WriteBytes(path, bytes);
        ASSERT_EQ(settings->LoadSettings(path.c_str()), 0);
    }

    TemporaryFolder folder;
    CBaseMgrSettingsImpl* settings = nullptr;
    std::string path;
};

TEST_F(SaveLoadTest, SaveWritesTheFiveKeysInOrder) {
    ASSERT_EQ(settings->SaveSettings(path.c_str()), 0);
    EXPECT_EQ(ReadBytes(path), kSavedByANewObject);

    // 0 and 7 are both written as the same word; the number itself never reaches the file.
    for (int language : {0, 7}) {
        ASSERT_EQ(settings->SetLanguage(language), 0);
        ASSERT_EQ(settings->SaveSettings(path.c_str()), 0);
        std::string expected = kSavedByANewObject;
        // Both words have seven letters, so replacing 7 characters swaps the whole word and leaves
        // the line end alone.
        expected.replace(expected.find("english"), 7, "chinese");
        EXPECT_EQ(ReadBytes(path), expected) << language;
    }
}

TEST_F(SaveLoadTest, RoundTripKeepsTheSettingsAndTurnsAnyChineseIntoZero) {
    struct Case {
        int language;
        int loaded;
    };
    // 7 is saved as "chinese" and comes back as 0, while 1 is saved as "english" and stays 1.
    for (const Case& c : {Case{1, 1}, Case{0, 0}, Case{7, 0}}) {
        SCOPED_TRACE(c.language);
        settings->SetLanguage(c.language);
        settings->SetSIPLocalPort(5070);
        // A negative port passes through the setter, the file and the load unchanged: only 0 is
        // special to a load.
        settings->SetRTPLocalPortBase(-3);
        settings->SetEnableIPv6(5);
        ASSERT_EQ(settings->SaveSettings(path.c_str()), 0);
        Restart();
        ASSERT_EQ(settings->LoadSettings(path.c_str()), 0);
        EXPECT_EQ(settings->GetLanguage(), c.loaded);
        EXPECT_EQ(settings->GetSIPLocalPort(), 5070);
        EXPECT_EQ(settings->GetRTPLocalPortBase(), -3);
        EXPECT_EQ(settings->GetEnableIPv6(), 5);
        EXPECT_EQ(settings->GetEnableEncrypt(), 0);
        Restart();
    }
}

TEST_F(SaveLoadTest, OnlyTheExactTextEnglishKeepsEnglish) {
    struct Case {
        const char* text;
        int language;
        const char* errorTexts;
    };
    const Case cases[] = {
        {"english", 1, "en_US"}, {"English", 0, "zh_CN"}, {"ENGLISH", 0, "zh_CN"},
        {"chinese", 0, "zh_CN"}, {"", 0, "zh_CN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new object starts with language 1, and a load can only move it to 0. Without the
        // restart, a row could show the 0 that the row before it left.
        Restart();
        LoadFrom(std::string("[BaseMgrSetting]\r\nLanguage=") + c.text + "\r\n");
        EXPECT_EQ(settings->GetLanguage(), c.language);
        // The load passes the language on to the error texts, so both must agree: 1 goes with
        // en_US, 0 with zh_CN.
        EXPECT_EQ(CiMORVError::instance()->GetLang(), c.errorTexts);
    }
    // English cannot be brought back by a load either.
    LoadFrom("[BaseMgrSetting]\r\nLanguage=english\r\n");
    // The last row above, the empty text, left the language at 0, and "english" in the file does
    // not lift it to 1.
    EXPECT_EQ(settings->GetLanguage(), 0);
}

TEST_F(SaveLoadTest, NumbersAreReadAsAtoiReadsThem) {
    struct Case {
        const char* text;  // as it stands in the file; quotes keep the blanks
        int port;          // 0: the port stays as it was
        int ipv6;
    };
    const Case cases[] = {
        {"0", 0, 0},          {"abc", 0, 0},
        {"", 0, 0},           {"\"  700x\"", 700, 700},
        {"-5", -5, -5},       {"2147483647", 2147483647, 2147483647},
        {"2147483648", 0, 0}, {"-99999999999", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // None of these three values occurs in the table, so a setting that was kept cannot be
        // mistaken for one that was read.
        settings->SetSIPLocalPort(5070);
        settings->SetRTPLocalPortBase(20000);
        settings->SetEnableIPv6(9);
        LoadFrom(std::string("[BaseMgrSetting]\r\nSIPLocalPort=") + c.text + "\r\nRTPLocalPortBase=" + c.text +
                 "\r\nEnableIPv6=" + c.text + "\r\n");
        // A port that reads as 0 is ignored, but IPv6 takes the 0. With "abc" the ports stay 5070
        // and 20000 while IPv6 goes from 9 to 0; with the quoted "  700x" the blanks are skipped,
        // reading stops at the x and all three become 700.
        EXPECT_EQ(settings->GetSIPLocalPort(), c.port == 0 ? 5070 : c.port);
        EXPECT_EQ(settings->GetRTPLocalPortBase(), c.port == 0 ? 20000 : c.port);
        EXPECT_EQ(settings->GetEnableIPv6(), c.ipv6) << "a number that does not fit counts as 0 here";
    }
}

TEST_F(SaveLoadTest, MissingKeysLeaveTheirSettingsExceptIPv6) {
    settings->SetSIPLocalPort(5070);
    settings->SetEnableIPv6(5);
    LoadFrom("[BaseMgrSetting]\r\nRTPLocalPortBase=30000\r\n");
    EXPECT_EQ(settings->GetSIPLocalPort(), 5070);
    EXPECT_EQ(settings->GetRTPLocalPortBase(), 30000);
    // An absent key counts as 0 for this setting, so the 5 set above is overwritten.
    EXPECT_EQ(settings->GetEnableIPv6(), 0);
    // A missing Language key keeps 1, unlike an empty one, which turns the language to 0.
    EXPECT_EQ(settings->GetLanguage(), 1);

    // Set again because the load above left 0, which would hide whether the next load resets it.
    settings->SetEnableIPv6(5);
    std::filesystem::remove(path);
    EXPECT_EQ(settings->LoadSettings(path.c_str()), 0) << "a missing file is no failure";
    EXPECT_EQ(settings->GetEnableIPv6(), 0);
    EXPECT_EQ(settings->GetSIPLocalPort(), 5070);
    EXPECT_FALSE(std::filesystem::exists(path)) << "reading creates no file";
}

TEST_F(SaveLoadTest, NullFileNameIsRefusedAndTouchesNothing) {
    settings->SetEnableIPv6(5);
    EXPECT_EQ(settings->SaveSettings(nullptr), -1);
    EXPECT_EQ(settings->LoadSettings(nullptr), -1);
    // A load that went on with no file would have turned this 5 into 0, as a missing file does.
    EXPECT_EQ(settings->GetEnableIPv6(), 5);
    EXPECT_TRUE(folder.Entries().empty());
}

TEST_F(SaveLoadTest, SaveKeepsEveryOtherByteOfASharedFile) {
    // Our section spelt in another case, a key of ours already there, a
    // duplicate section that readers never look at, comments and blanks.
    const std::string before =
        "; client settings\r\n"
        "\r\n"
        "[Video]\r\n"
        "Codec=H264\r\n"
        "  ; tuned by hand\r\n"
        "Bitrate = 512\r\n"
        "\r\n"
        "[basemgrsetting]\r\n"
        "sipLocalPort = 5999   \r\n"
        "; the next one is ours too\r\n"
        "Language=chinese\r\n"
        "\r\n"
        "; about audio\r\n"
        "[Audio]\r\n"
        "Gain=3\r\n"
        "[BaseMgrSetting]\r\n"
        "EnableIPv6=9";
    // Keys found in the first matching section change in place and keep their spelling, the blanks
    // around the equals sign and those after the value. The three missing keys follow the last key
    // there, ahead of the blank line that parts the sections. The second section keeps its 9, and
    // the file still ends without a line end.
    const std::string after =
        "; client settings\r\n"
        "\r\n"
        "[Video]\r\n"
        "Codec=H264\r\n"
        "  ; tuned by hand\r\n"
        "Bitrate = 512\r\n"
        "\r\n"
        "[basemgrsetting]\r\n"
        "sipLocalPort = 5060   \r\n"
        "; the next one is ours too\r\n"
        "Language=english\r\n"
        "RTPLocalPortBase=10500\r\n"
        "EnableEncrypt=0\r\n"
        "EnableIPv6=0\r\n"
        "\r\n"
        "; about audio\r\n"
        "[Audio]\r\n"
        "Gain=3\r\n"
        "[BaseMgrSetting]\r\n"
        "EnableIPv6=9";
    WriteBytes(path, before);
    ASSERT_EQ(settings->SaveSettings(path.c_str()), 0);
    EXPECT_EQ(ReadBytes(path), after);
}

TEST_F(SaveLoadTest, SaveToAMissingFolderIsReportedAsFailed) {
    const std::string missing = (folder.Path() / "gone" / "client.ini").string();
    // A save does not create the folder, so it has nowhere to write.
    EXPECT_EQ(settings->SaveSettings(missing.c_str()), -1);
    EXPECT_EQ(settings->LoadSettings(missing.c_str()), 0) << "a load finds no keys, which is normal";
    EXPECT_TRUE(folder.Entries().empty());
}

}  // namespace
