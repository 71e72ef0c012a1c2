// SPDX-License-Identifier: MIT
// A settings file reached through symbolic links stays reached through them:
// a save replaces the file the links lead to, in its own folder. Made with
// symlink(), so built on POSIX; WindowsFileTest has the Windows links.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "BaseMgrSettingsImpl.h"
#include "FileBytes.h"
#include "TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

const std::string kSavedByANewObject =
    "[BaseMgrSetting]\r\nLanguage=english\r\nSIPLocalPort=5060\r\nRTPLocalPortBase=10500\r\n"
    "EnableEncrypt=0\r\nEnableIPv6=0\r\n";

std::string LinkText(const std::string& link) {
    std::error_code error;
    return fs::read_symlink(link, error).string();
}

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = CBaseMgrSettingsImpl::instance();
        ASSERT_NE(settings, nullptr);
        fs::create_directory(folder.Path() / "dotfiles");
        fs::create_directory(folder.Path() / "config");
        target = folder.File("dotfiles/client.ini");
    }
    void TearDown() override { CBaseMgrSettingsImpl::destroy(); }

    std::vector<std::string> EntriesOf(const char* subfolder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.Path() / subfolder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TemporaryFolder folder;
    CBaseMgrSettingsImpl* settings = nullptr;
    std::string target;
};

TEST_F(LinkTest, SaveThroughALinkOrAChainOfTwoReplacesTheTarget) {
    struct Case {
        const char* name;
        bool chain;     // config/client.ini -> config/middle.ini -> the target
        bool absolute;  // the last link names the target by its full path
    };
    for (const Case& c : {Case{"one relative link", false, false}, Case{"one absolute link", false, true},
                          Case{"a chain of two", true, false}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder.Path() / "config");
        fs::create_directory(folder.Path() / "config");
        WriteBytes(target, "[Video]\r\nCodec=H264\r\n");
        const std::string toTarget = c.absolute ? target : "../dotfiles/client.ini";
        const std::string link = folder.File("config/client.ini");
        const std::string middle = folder.File("config/middle.ini");
        if (c.chain) {
            ASSERT_EQ(symlink(toTarget.c_str(), middle.c_str()), 0);
            ASSERT_EQ(symlink("middle.ini", link.c_str()), 0);
        } else {
            ASSERT_EQ(symlink(toTarget.c_str(), link.c_str()), 0);
        }
        ASSERT_EQ(chmod(target.c_str(), 0640), 0);

        ASSERT_EQ(settings->SetSIPLocalPort(5070), 0);
        ASSERT_EQ(settings->SaveSettings(link.c_str()), 0);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(LinkText(link), c.chain ? "middle.ini" : toTarget);
        if (c.chain) {
            EXPECT_EQ(LinkText(middle), toTarget);
        }
        std::string expected = "[Video]\r\nCodec=H264\r\n" + kSavedByANewObject;
        expected.replace(expected.find("5060"), 4, "5070");
        EXPECT_EQ(ReadBytes(target), expected);
        struct stat info {};
        ASSERT_EQ(stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777u, 0640u) << "the target keeps its mode";
        EXPECT_EQ(EntriesOf("dotfiles"), std::vector<std::string>{"client.ini"}) << "no temporary or lock file left";

        ASSERT_EQ(settings->SetSIPLocalPort(5060), 0);
        ASSERT_EQ(settings->LoadSettings(link.c_str()), 0);
        EXPECT_EQ(settings->GetSIPLocalPort(), 5070) << "loaded through the link";
    }
}

TEST_F(LinkTest, ADanglingLinkIsWrittenThroughWhenTheTargetsFolderExists) {
    const std::string link = folder.File("config/client.ini");
    ASSERT_EQ(symlink("../dotfiles/client.ini", link.c_str()), 0);
    ASSERT_EQ(settings->SaveSettings(link.c_str()), 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(target), kSavedByANewObject);
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777u, 0600u) << "a new file is its owner's only";

    const std::string lost = folder.File("config/lost.ini");
    ASSERT_EQ(symlink("../gone/client.ini", lost.c_str()), 0);
    EXPECT_EQ(settings->SaveSettings(lost.c_str()), -1);
    EXPECT_TRUE(fs::is_symlink(lost));
    EXPECT_FALSE(fs::exists(folder.Path() / "gone"));
}

TEST_F(LinkTest, ALoopOfLinksFailsTheSave) {
    const std::string a = folder.File("config/a.ini");
    const std::string b = folder.File("config/b.ini");
    ASSERT_EQ(symlink("b.ini", a.c_str()), 0);
    ASSERT_EQ(symlink("a.ini", b.c_str()), 0);
    EXPECT_EQ(settings->SaveSettings(a.c_str()), -1);
    EXPECT_EQ(LinkText(a), "b.ini");
    EXPECT_EQ(LinkText(b), "a.ini");
    settings->SetEnableIPv6(3);
    EXPECT_EQ(settings->LoadSettings(a.c_str()), -1) << "there, but no file can be read through it";
    EXPECT_EQ(settings->GetEnableIPv6(), 3);
}

}  // namespace
