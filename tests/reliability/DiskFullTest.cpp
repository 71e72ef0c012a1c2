// SPDX-License-Identifier: MIT
// Saving the settings onto a full disk: a small tmpfs, mounted in a mount
// namespace of the test's own (so nothing outside the process sees it and it
// goes away with the process). Needs Linux and the right to mount (root);
// skipped, saying so, where either is missing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "IBaseMgrService.h"
#include "IBaseMgrSettings.h"
#include "TemporaryFolder.h"

extern "C" IBaseMgrService* GetBaseMgrService();

namespace {

std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// Writes until the file system says it is full; the file stays.
bool FillUp(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    const std::vector<char> block(4096, 'x');
    bool full = false;
    for (int i = 0; i < 100000 && !full; ++i) {
        if (write(fd, block.data(), block.size()) < 0) full = errno == ENOSPC;
    }
    // The last partial page, byte by byte.
    while (full && write(fd, block.data(), 1) == 1) {
    }
    close(fd);
    return full;
}

class DiskFullTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
        if (unshare(CLONE_NEWNS) != 0) GTEST_SKIP() << "no mount namespace of our own here: " << std::strerror(errno);
        // Mounts made from now on stay in this process's namespace.
        ASSERT_EQ(mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
        ASSERT_FALSE(mountPoint_.Path().empty());
        folder_ = mountPoint_.Path().string();
        if (mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") != 0)
            GTEST_SKIP() << "tmpfs cannot be mounted here: " << std::strerror(errno);
        mounted_ = true;
        path_ = folder_ + "/basemgr.ini";
    }
    void TearDown() override {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    }

    TemporaryFolder mountPoint_{"basemgr-full"};
    std::string folder_;
    std::string path_;
    bool mounted_ = false;
};

TEST_F(DiskFullTest, SaveOnAFullDiskFailsAndLeavesTheOldFile) {
    IBaseMgrService* service = GetBaseMgrService();
    ASSERT_NE(service, nullptr);
    IBaseMgrSettings* settings = service->GetSettings();
    ASSERT_EQ(settings->SetSIPLocalPort(5111), 0);
    ASSERT_EQ(settings->SetRTPLocalPortBase(12000), 0);
    settings->SetEnableIPv6(1);
    ASSERT_EQ(settings->SaveSettings(path_.c_str()), 0);
    const std::string saved = ReadBytes(path_);
    ASSERT_NE(saved.find("SIPLocalPort=5111"), std::string::npos) << saved;

    ASSERT_TRUE(FillUp(folder_ + "/filler"));
    settings->SetLanguage(0);
    settings->SetSIPLocalPort(5222);
    settings->SetRTPLocalPortBase(16000);
    settings->SetEnableIPv6(2);
    EXPECT_EQ(settings->SaveSettings(path_.c_str()), -1) << "a save that stored nothing reported success";
    EXPECT_EQ(ReadBytes(path_), saved) << "the old file was damaged";
    EXPECT_EQ(Entries(folder_), (std::set<std::string>{"basemgr.ini", "filler"})) << "a temporary file was left";

    // The old file still loads.
    EXPECT_EQ(settings->LoadSettings(path_.c_str()), 0);
    EXPECT_EQ(settings->GetSIPLocalPort(), 5111);
    EXPECT_EQ(settings->GetRTPLocalPortBase(), 12000);
    EXPECT_EQ(settings->GetEnableIPv6(), 1);

    // With room again the same save goes through.
    std::filesystem::remove(folder_ + "/filler");
    settings->SetSIPLocalPort(5222);
    EXPECT_EQ(settings->SaveSettings(path_.c_str()), 0);
    EXPECT_NE(ReadBytes(path_).find("SIPLocalPort=5222"), std::string::npos);
    service->Release();
}

}  // namespace
