// SPDX-License-Identifier: MIT
// Settings files that someone else prepared: links planted in a folder that
// everyone may write, a file swapped while it is saved, files that exist but
// cannot be read, a file far too large. POSIX only: symlink(), file owners
// (run as root, the tests give files to the user nobody), FIFOs, and the
// fsync replacement that gives a fixed point inside a save.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AsAnotherUser.h"
#include "BaseMgrSettingsImpl.h"
#include "FileBytes.h"
#include "FailingFileSystem.h"
#include "SettingFile.h"
#include "TemporaryFolder.h"
#include "TraceRecorder.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = AsAnotherUser::kNobody;
constexpr gid_t kNoGroup = AsAnotherUser::kNoGroup;

const std::string kSecret = "root only\n";
const std::string kStored = "[BaseMgrSetting]\r\nSIPLocalPort=5070\r\nRTPLocalPortBase=20000\r\nEnableIPv6=1\r\n";

// A link owned by uid, as if that user had made it.
void PlantLink(const std::string& pointsTo, const std::string& link, uid_t uid) {
    ASSERT_EQ(symlink(pointsTo.c_str(), link.c_str()), 0) << link;
    ASSERT_EQ(lchown(link.c_str(), uid, uid == 0 ? 0 : kNoGroup), 0) << link;
}

bool IsLink(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Root, who must not be led to write another user's files: the tests give
// files and links to the user nobody, which only root can.
class HostileFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root: files and links are given to another user";
        oldMask = umask(022);
        ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
        shared = folder.File("shared");  // like /tmp
        ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
        ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
        const std::string privateFolder = folder.File("private");
        ASSERT_EQ(mkdir(privateFolder.c_str(), 0700), 0);
        secret = privateFolder + "/secret.ini";
        WriteBytes(secret, kSecret);
        ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
        settings = CBaseMgrSettingsImpl::instance();
        ASSERT_NE(settings, nullptr);
    }
    void TearDown() override {
        CBaseMgrSettingsImpl::destroy();
        umask(oldMask);
    }

    std::string InShared(const char* name) const { return shared + "/" + name; }

    TemporaryFolder folder;
    std::string shared;
    std::string secret;
    CBaseMgrSettingsImpl* settings = nullptr;
    mode_t oldMask = 0;
};

// nobody's regular file is read by root's save; then, before the save
// writes, nobody puts a link to a root-only file in its place.
TEST_F(HostileFileTest, ALinkSwappedInAfterTheFirstReadIsNeitherFollowedNorReplaced) {
    const std::string race = InShared("race.ini");
    WriteBytes(race, kStored);
    ASSERT_EQ(chown(race.c_str(), kNobody, kNoGroup), 0);
    const std::string prepared = InShared("prepared");
    PlantLink(secret, prepared, kNobody);

    CSettingFileImpl* file = CSettingFileImpl::instance();
    ASSERT_TRUE(file->SetFileName(race));
    ASSERT_TRUE(file->BeginBatch(CSettingFileImpl::BatchMode::kWrite));
    ASSERT_TRUE(file->SetValue("BaseMgrSetting", "SIPLocalPort", "5080"));
    ASSERT_EQ(rename(prepared.c_str(), race.c_str()), 0);
    EXPECT_FALSE(file->EndBatch());

    EXPECT_EQ(ReadBytes(secret), kSecret);
    EXPECT_TRUE(IsLink(race)) << "nobody's link stays as it was";
}

// The last moment: the new file is written and about to be moved into place
// when the name is given to something else. The save is refused whatever
// now has the name, and the temporary goes.
TEST_F(HostileFileTest, AFileSwappedJustBeforeTheReplaceIsNotOverwritten) {
    struct Case {
        const char* name;
        bool link;  // a link to the root-only file, or a regular file of nobody's
    };
    for (const Case& c : {Case{"a link", true}, Case{"another regular file", false}}) {
        SCOPED_TRACE(c.name);
        const std::string race = InShared("race.ini");
        const std::string prepared = InShared("prepared");
        std::remove(race.c_str());
        WriteBytes(race, kStored);
        ASSERT_EQ(chown(race.c_str(), kNobody, kNoGroup), 0);
        if (c.link) {
            PlantLink(secret, prepared, kNobody);
        } else {
            WriteBytes(prepared, "theirs\n");
            ASSERT_EQ(chown(prepared.c_str(), kNobody, kNoGroup), 0);
        }
        testing_support::FailingFileSystem files;
        files.Before(testing_support::FileCall::kReplace,
                     [&](const std::string&) { rename(prepared.c_str(), race.c_str()); });
        CSettingFileImpl::instance()->UseFileSystem(&files);
        TraceRecorder traces;
        EXPECT_EQ(settings->SaveSettings(race.c_str()), -1);
        CSettingFileImpl::instance()->UseFileSystem(nullptr);

        EXPECT_FALSE(fs::exists(prepared)) << "the swap happened inside the save";
        EXPECT_EQ(ReadBytes(secret), kSecret);
        if (c.link) {
            EXPECT_TRUE(IsLink(race));
        } else {
            EXPECT_EQ(ReadBytes(race), "theirs\n");
        }
        std::vector<std::string> entries;
        for (const auto& entry : fs::directory_iterator(shared)) entries.push_back(entry.path().filename().string());
        EXPECT_EQ(entries, std::vector<std::string>{"race.ini"}) << "no temporary or lock file left";
        ASSERT_EQ(traces.Lines().size(), 1u);
        EXPECT_NE(traces.Lines()[0].message.find(race), std::string::npos) << traces.Lines()[0].message;
        EXPECT_NE(traces.Lines()[0].message.find("replaced by someone else"), std::string::npos);
    }
}

// Whose link in which folder is followed: the links lead to the root-only
// file, which only a followed link may change.
TEST_F(HostileFileTest, ALinkInASharedFolderIsFollowedOnlyWhenOursOrTheFolderOwners) {
    struct Case {
        const char* name;
        uid_t folderOwner;
        mode_t folderMode;
        uid_t linkOwner;
        bool followed;
    };
    const Case cases[] = {
        {"our own link in a shared folder", 0, 01777, 0, true},
        {"the folder owner's link in their shared folder", kNobody, 01777, kNobody, true},
        {"another user's link in a shared folder", 0, 01777, kNobody, false},
        {"another user's link in a folder only its owner writes", 0, 0755, kNobody, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(chown(shared.c_str(), c.folderOwner, 0), 0);
        ASSERT_EQ(chmod(shared.c_str(), c.folderMode), 0);
        const std::string link = InShared("client.ini");
        std::remove(link.c_str());
        PlantLink(secret, link, c.linkOwner);
        WriteBytes(secret, kStored);

        settings->SetEnableIPv6(7);
        TraceRecorder traces;
        EXPECT_EQ(settings->LoadSettings(link.c_str()), c.followed ? 0 : -1);
        EXPECT_EQ(settings->GetEnableIPv6(), c.followed ? 1 : 7);
        settings->SetSIPLocalPort(5090);
        EXPECT_EQ(settings->SaveSettings(link.c_str()), c.followed ? 0 : -1);
        EXPECT_EQ(ReadBytes(secret).find("SIPLocalPort=5090") != std::string::npos, c.followed);
        EXPECT_TRUE(IsLink(link));
        EXPECT_EQ(traces.Lines().size(), c.followed ? 0u : 2u) << "a line for the load and one for the save";
        for (const TraceRecord& line : traces.Lines())
            EXPECT_NE(line.message.find("link owned by another user"), std::string::npos) << line.message;
    }
}

// Links used as folders on the way to the file, or met inside a link's
// target: each is judged where it lies, as the file's own name is. The
// root-only folder holds basemgr.ini; a refused load applies nothing, and a
// refused save writes and creates nothing there (no lock, no temporary).
TEST_F(HostileFileTest, ALinkOnTheWayToTheFileIsFollowedOnlyWhenOursOrTheFolderOwners) {
    struct Link {
        const char* name;  // in the shared folder
        const char* pointsTo;
        uid_t owner;
    };
    struct Case {
        const char* name;
        uid_t sharedOwner;
        std::vector<Link> links;
        const char* file;  // the settings file, in the shared folder
        bool followed;
    };
    const std::string privateFolder = folder.File("private");
    const Case cases[] = {
        {"another user's folder link", 0, {{"dir", "../private", kNobody}}, "dir/basemgr.ini", false},
        {"another user's absolute folder link", 0, {{"dir", "@private", kNobody}}, "dir/basemgr.ini", false},
        {"another user's link reached through our own",
         0,
         {{"ours", "theirs/basemgr.ini", 0}, {"theirs", "../private", kNobody}},
         "ours",
         false},
        {"another user's link inside our folder link's target",
         0,
         {{"ours", "theirs/.", 0}, {"theirs", "../private", kNobody}},
         "ours/basemgr.ini",
         false},
        {"our own folder link", 0, {{"dir", "../private", 0}}, "dir/basemgr.ini", true},
        {"our own chain of folder links",
         0,
         {{"dir", "middle", 0}, {"middle", "@private", 0}},
         "dir/basemgr.ini",
         true},
        {"the folder owner's folder link", kNobody, {{"dir", "../private", kNobody}}, "dir/basemgr.ini", true},
        // Into the kernel's own link, which is stepped through as the kernel
        // steps: the link that leads there is judged all the same.
        {"another user's folder link through /proc/self/root",
         0,
         {{"dir", "%private", kNobody}},
         "dir/basemgr.ini",
         false},
        {"our own folder link through /proc/self/root", 0, {{"dir", "%private", 0}}, "dir/basemgr.ini", true},
    };
    const std::string inPrivate = privateFolder + "/basemgr.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(shared)) fs::remove(entry.path());
        ASSERT_EQ(chown(shared.c_str(), c.sharedOwner, 0), 0);
        for (const Link& link : c.links) {
            // '@': the test's folder by its full path; '%': the same through this process's root link.
            const std::string pointsTo = link.pointsTo[0] == '@'   ? folder.File(link.pointsTo + 1)
                                         : link.pointsTo[0] == '%' ? "/proc/self/root" + folder.File(link.pointsTo + 1)
                                                                   : std::string(link.pointsTo);
            PlantLink(pointsTo, InShared(link.name), link.owner);
        }
        WriteBytes(inPrivate, kStored);
        const auto entriesBefore = std::distance(fs::directory_iterator(privateFolder), fs::directory_iterator());

        const std::string path = InShared(c.file);
        settings->SetEnableIPv6(7);
        TraceRecorder traces;
        EXPECT_EQ(settings->LoadSettings(path.c_str()), c.followed ? 0 : -1);
        EXPECT_EQ(settings->GetEnableIPv6(), c.followed ? 1 : 7);
        settings->SetSIPLocalPort(5090);
        EXPECT_EQ(settings->SaveSettings(path.c_str()), c.followed ? 0 : -1);
        EXPECT_EQ(ReadBytes(inPrivate).find("SIPLocalPort=5090") != std::string::npos, c.followed);
        EXPECT_EQ(std::distance(fs::directory_iterator(privateFolder), fs::directory_iterator()), entriesBefore);
        EXPECT_EQ(traces.Lines().size(), c.followed ? 0u : 2u) << "a line for the load and one for the save";
        for (const TraceRecord& line : traces.Lines())
            EXPECT_NE(line.message.find("link owned by another user"), std::string::npos) << line.message;

        // A new file is no more created through such a link than an old one rewritten.
        std::remove(inPrivate.c_str());
        EXPECT_EQ(settings->SaveSettings(path.c_str()), c.followed ? 0 : -1);
        EXPECT_EQ(fs::exists(inPrivate), c.followed);
    }
    std::remove(inPrivate.c_str());
}

TEST_F(HostileFileTest, APlantedDanglingLinkCreatesNoFile) {
    const std::string link = InShared("client.ini");
    const std::string chosen = folder.File("private/chosen.ini");
    PlantLink(chosen, link, kNobody);
    TraceRecorder traces;
    EXPECT_EQ(settings->SaveSettings(link.c_str()), -1);
    EXPECT_FALSE(fs::exists(chosen));
    EXPECT_TRUE(IsLink(link));
    EXPECT_EQ(traces.Lines().size(), 1u);
}

// A link in the place of the lock file: the lock is never taken through it,
// so the save fails and the file it leads to stays as it was.
TEST_F(HostileFileTest, APlantedLockLinkFailsTheSaveAndTouchesNothing) {
    const std::string path = InShared("client.ini");
    WriteBytes(path, kStored);
    PlantLink(secret, path + ".lock", kNobody);
    EXPECT_EQ(settings->SaveSettings(path.c_str()), -1);
    EXPECT_EQ(ReadBytes(secret), kSecret);
    EXPECT_EQ(ReadBytes(path), kStored);
    EXPECT_TRUE(IsLink(path + ".lock"));
}

// A file that is there but cannot be read: the load changes nothing (the IPv6
// switch included) and says why; a save after it leaves the file alone.
TEST_F(HostileFileTest, AFileThatExistsButCannotBeReadChangesNoSettingAndIsNotOverwritten) {
    struct Case {
        const char* name;
        const char* reason;
        bool saveTried;  // /proc/self/mem is no file to write settings to
        bool asNobody;   // root reads a file of mode 000
        void (*make)(const std::string& path);
    };
    const Case cases[] = {
        {"no permission", "permission denied", true, true,
         [](const std::string& path) {
             WriteBytes(path, kStored);
             ASSERT_EQ(chmod(path.c_str(), 0), 0);
         }},
        {"a folder", "not a regular file", true, false,
         [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }},
        {"a FIFO nobody writes to", "not a regular file", true, false,
         [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"one byte over the bound", "over the size bound", true, false,
         [](const std::string& path) {
             WriteBytes(path, kStored);
             ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(CSettingFileImpl::kMostBytes + 1)), 0);
         }},
        {"an input-output error", "I/O error while reading", false, false,
         [](const std::string& path) { ASSERT_EQ(symlink("/proc/self/mem", path.c_str()), 0); }},
    };
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);  // nobody may write here: only the file stands in the way
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(std::string("shared/") + c.name);
        c.make(path);
        struct stat before {};
        ASSERT_EQ(lstat(path.c_str(), &before), 0);
        const std::string bytesBefore = S_ISREG(before.st_mode) ? ReadBytes(path) : std::string();

        settings->SetSIPLocalPort(5061);
        settings->SetEnableIPv6(7);
        {
            std::optional<AsAnotherUser> user;
            if (c.asNobody) user.emplace();
            TraceRecorder traces;
            EXPECT_EQ(settings->LoadSettings(path.c_str()), -1);
            ASSERT_EQ(traces.Lines().size(), 1u);
            EXPECT_NE(traces.Lines()[0].message.find(path), std::string::npos) << traces.Lines()[0].message;
            EXPECT_NE(traces.Lines()[0].message.find(c.reason), std::string::npos) << traces.Lines()[0].message;
            if (c.saveTried) {
                EXPECT_EQ(settings->SaveSettings(path.c_str()), -1);
            }
        }
        EXPECT_EQ(settings->GetSIPLocalPort(), 5061);
        EXPECT_EQ(settings->GetEnableIPv6(), 7);
        struct stat after {};
        ASSERT_EQ(lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (S_ISREG(after.st_mode)) {
            EXPECT_EQ(after.st_size, before.st_size);
            EXPECT_EQ(ReadBytes(path), bytesBefore);
        }
    }
}

// A missing file is a first run: 0, the IPv6 switch off, nothing created.
// A file of exactly the bound is still read.
TEST_F(HostileFileTest, AMissingFileLoadsAsBeforeAndAFileAtTheBoundIsRead) {
    const std::string missing = InShared("missing.ini");
    settings->SetEnableIPv6(7);
    EXPECT_EQ(settings->LoadSettings(missing.c_str()), 0);
    EXPECT_EQ(settings->GetEnableIPv6(), 0);
    EXPECT_FALSE(fs::exists(missing));

    const std::string large = InShared("large.ini");
    std::string bytes = kStored + ";";
    bytes.append(CSettingFileImpl::kMostBytes - bytes.size() - 2, 'x');
    bytes += "\r\n";
    WriteBytes(large, bytes);
    EXPECT_EQ(settings->LoadSettings(large.c_str()), 0);
    EXPECT_EQ(settings->GetSIPLocalPort(), 5070);
    settings->SetSIPLocalPort(50700);
    TraceRecorder traces;
    EXPECT_EQ(settings->SaveSettings(large.c_str()), -1) << "the saved file would be over the bound";
    EXPECT_EQ(ReadBytes(large), bytes);
    EXPECT_EQ(traces.Lines().size(), 1u);
}

// A user saves a file that another user shares with them through a group: it
// comes back to the group with its mode, though not to its owner.
TEST_F(HostileFileTest, ASaveByAGroupMemberKeepsTheGroupAndTheMode) {
    constexpr uid_t kOwner = 4243;
    constexpr gid_t kSharedGroup = 4242;
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    const std::string path = InShared("team.ini");
    WriteBytes(path, kStored);
    ASSERT_EQ(chown(path.c_str(), kOwner, kSharedGroup), 0);
    ASSERT_EQ(chmod(path.c_str(), 0664), 0);
    {
        AsAnotherUser member(kSharedGroup);
        ASSERT_TRUE(member.Switched());
        EXPECT_EQ(settings->SaveSettings(path.c_str()), 0);
    }
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kNobody) << "only root could give it back to its owner";
    EXPECT_EQ(info.st_gid, kSharedGroup);
    EXPECT_EQ(info.st_mode & 07777u, 0664u);
}

}  // namespace
