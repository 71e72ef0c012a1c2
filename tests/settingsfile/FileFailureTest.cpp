// SPDX-License-Identifier: MIT
// Saves and loads when one file-system call fails, and races at the
// temporary's and the lock's names. POSIX only: the calls are replaced at
// link time (FileCallFailure.h), which reaches the common element library on
// ELF systems.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "BaseMgrSettingsImpl.h"
#include "FileBytes.h"
#include "FileCallFailure.h"
#include "FsyncHook.h"
#include "SettingFile.h"
#include "TemporaryFolder.h"
#include "TraceRecorder.h"
#include "os/FileLock.h"
#include "os/FolderFile.h"
#include "os/WholeFile.h"

namespace {

using testing_support::FileCall;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const std::string kStored =
    "[BaseMgrSetting]\r\nLanguage=english\r\nSIPLocalPort=5070\r\nRTPLocalPortBase=20000\r\nEnableIPv6=1\r\n";

class FileFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteBytes(path, kStored);
        settings = CBaseMgrSettingsImpl::instance();
        ASSERT_NE(settings, nullptr);
    }
    void TearDown() override {
        testing_support::ClearFileCallFailures();
        CBaseMgrSettingsImpl::destroy();
    }

    // The one trace line, which must name the file and the failed step.
    static void ExpectOneLineNaming(TraceRecorder& traces, const std::string& fileName, const char* step) {
        const std::vector<TraceRecord> lines = traces.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].message.find(fileName), std::string::npos) << lines[0].message;
        EXPECT_NE(lines[0].message.find(step), std::string::npos) << lines[0].message;
    }

    // Nothing left behind: the old bytes, no temporary, no lock still held
    // (the next save goes through at once).
    void ExpectTheOldFileAndNothingHeld() {
        EXPECT_EQ(ReadBytes(path), kStored);
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"settings.ini"});
        testing_support::ClearFileCallFailures();
        settings->SetSIPLocalPort(5999);
        const Clock::time_point begin = Clock::now();
        EXPECT_EQ(settings->SaveSettings(path.c_str()), 0);
        EXPECT_LT(Clock::now() - begin, milliseconds(1000)) << "the lock was still held";
        EXPECT_NE(ReadBytes(path).find("SIPLocalPort=5999"), std::string::npos);
    }

    TemporaryFolder folder;
    std::string path = folder.File("settings.ini");
    CBaseMgrSettingsImpl* settings = nullptr;
};

struct Failure {
    const char* name;
    FileCall call;
    int error;
    int skip;
    int times;
    const char* step;  // in the trace line
};

TEST_F(FileFailureTest, EachFailedStepOfASaveLeavesTheOldFileAndSaysWhich) {
    const Failure failures[] = {
        {"fstat of the first read", FileCall::kFstat, EIO, 0, 1, "read error"},
        {"the first read", FileCall::kRead, EIO, 0, 1, "read error"},
        // Two reads each: the contents, then the byte past them.
        {"the read again under the lock", FileCall::kRead, EIO, 2, 1, "read error"},
        {"creation of the temporary", FileCall::kCreateTemporary, EACCES, 0, 1, "could not be created"},
        {"every temporary name taken", FileCall::kCreateTemporary, EEXIST, 0, 1000000, "could not be created"},
        {"fsync of the temporary", FileCall::kFsyncFile, EIO, 0, 1, "could not be flushed"},
        {"close of the temporary", FileCall::kCloseTemporary, EIO, 0, 1, "could not be closed"},
        {"the rename", FileCall::kRename, EXDEV, 0, 1, "could not be renamed"},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.name);
        WriteBytes(path, kStored);
        ASSERT_EQ(settings->SetSIPLocalPort(5111), 0);
        testing_support::FailFileCall(failure.call, failure.error, failure.skip, failure.times);
        {
            TraceRecorder traces;
            EXPECT_EQ(settings->SaveSettings(path.c_str()), -1);
            ExpectOneLineNaming(traces, path, failure.step);
        }
        ExpectTheOldFileAndNothingHeld();
    }
}

// The OS layer's plain replace (the benchmarks' reference on POSIX): a failed
// step leaves the old file and no temporary.
TEST_F(FileFailureTest, EachFailedStepOfThePlainReplaceLeavesTheOldFile) {
    const Failure failures[] = {
        {"fsync of the temporary", FileCall::kFsyncFile, EIO, 0, 1, ""},
        {"the rename", FileCall::kRename, EXDEV, 0, 1, ""},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.name);
        testing_support::FailFileCall(failure.call, failure.error, failure.skip, failure.times);
        EXPECT_FALSE(os::ReplaceWholeFile(path, "[BaseMgrSetting]\r\n"));
        EXPECT_EQ(ReadBytes(path), kStored);
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"settings.ini"});
        testing_support::ClearFileCallFailures();
    }
}

TEST_F(FileFailureTest, EachFailedStepOfALoadChangesNoSettingAndSaysWhich) {
    const Failure failures[] = {
        {"fstat", FileCall::kFstat, EIO, 0, 1, "read error"},
        {"the read", FileCall::kRead, EIO, 0, 1, "read error"},
        {"the read past the end", FileCall::kRead, EIO, 1, 1, "read error"},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.name);
        WriteBytes(path, kStored);
        ASSERT_EQ(settings->SetSIPLocalPort(5111), 0);
        testing_support::FailFileCall(failure.call, failure.error, failure.skip, failure.times);
        {
            TraceRecorder traces;
            EXPECT_EQ(settings->LoadSettings(path.c_str()), -1);
            ExpectOneLineNaming(traces, path, failure.step);
        }
        EXPECT_EQ(settings->GetSIPLocalPort(), 5111);
        ExpectTheOldFileAndNothingHeld();
    }
}

// Once the rename is done the new file is in place: a folder that then fails
// to flush leaves nothing to undo, and the save stands.
TEST_F(FileFailureTest, TheFolderIsFlushedAfterTheRename) {
    ASSERT_EQ(settings->SetSIPLocalPort(5111), 0);
    testing_support::FailFileCall(FileCall::kFsyncFolder, EIO);
    EXPECT_EQ(settings->SaveSettings(path.c_str()), 0);
    EXPECT_EQ(testing_support::FileCallCount(FileCall::kFsyncFolder), 1);
    EXPECT_NE(ReadBytes(path).find("SIPLocalPort=5111"), std::string::npos);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"settings.ini"});
}

// A file cut short between its size and its read: what is there is read, no
// byte more.
TEST_F(FileFailureTest, AFileThatShrinksDuringTheReadIsReadAsItIsNow) {
    const std::string shorter = "[BaseMgrSetting]\r\nLanguage=english";
    testing_support::BeforeNextRead([&] { ASSERT_EQ(truncate(path.c_str(), shorter.size()), 0); });
    CSettingFileImpl* file = CSettingFileImpl::instance();
    ASSERT_TRUE(file->SetFileName(path));
    std::string value;
    EXPECT_TRUE(file->GetValue("BaseMgrSetting", "Language", value));
    EXPECT_EQ(value, "english");
    EXPECT_FALSE(file->GetValue("BaseMgrSetting", "SIPLocalPort", value));
}

// Someone else's file or link at the name chosen for the temporary, put there
// just before it is created: the save takes another name and neither the
// planted file nor the link's target is written.
TEST_F(FileFailureTest, APlantedTemporaryIsNeverWrittenThrough) {
    const std::string target = folder.File("target");
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link" : "a regular file");
        WriteBytes(path, kStored);
        WriteBytes(target, "theirs\n");
        std::string planted;
        const mode_t plantedMode = 0640;
        testing_support::BeforeNextTemporaryCreation([&](int folderFd, const char* name) {
            planted = folder.File(name);
            if (link) {
                ASSERT_EQ(symlinkat(target.c_str(), folderFd, name), 0);
            } else {
                const int fd = openat(folderFd, name, O_WRONLY | O_CREAT | O_EXCL, 0666);
                ASSERT_GE(fd, 0);
                ASSERT_EQ(write(fd, "planted\n", 8), 8);
                ASSERT_EQ(fchmod(fd, 0640), 0);
                close(fd);
            }
        });
        ASSERT_EQ(settings->SetSIPLocalPort(5111), 0);
        EXPECT_EQ(settings->SaveSettings(path.c_str()), 0);
        const int flags = testing_support::FlagsOfLastTemporaryCreation();
        EXPECT_EQ(flags & (O_EXCL | O_NOFOLLOW), O_EXCL | O_NOFOLLOW);
        ASSERT_FALSE(planted.empty());
        EXPECT_EQ(ReadBytes(target), "theirs\n");
        EXPECT_EQ(ReadBytes(planted), link ? "theirs\n" : "planted\n");
        struct stat info {};
        ASSERT_EQ(lstat(planted.c_str(), &info), 0);
        EXPECT_EQ(S_ISLNK(info.st_mode), link);
        if (!link) {
            EXPECT_EQ(info.st_mode & 07777, plantedMode) << "its mode was changed";
        }
        EXPECT_NE(ReadBytes(path).find("SIPLocalPort=5111"), std::string::npos);
        std::remove(planted.c_str());
    }
}

// Another writer lets go (removing the lock file) and a third takes a new
// lock file, between this writer's open and its lock: the lock it then gets
// on the removed file is no lock, and it waits for the new one.
// A look at the file (the host program's check) judges the file it opened:
// a FIFO put in its name right after the open changes nothing.
TEST_F(FileFailureTest, ALookAtTheFileJudgesTheFileItOpened) {
    const std::string fifo = folder.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    os::FolderFile file;
    ASSERT_EQ(file.Open(path), os::FolderFile::OpenResult::kOpened);
    testing_support::AfterNextOpen([&] { EXPECT_EQ(std::rename(fifo.c_str(), path.c_str()), 0); });
    bool isFolder = true;
    bool writable = false;
    EXPECT_EQ(file.Examine(isFolder, writable), os::FileReadResult::kRead);
    EXPECT_FALSE(isFolder);
    EXPECT_TRUE(writable);
    struct stat now {};
    ASSERT_EQ(stat(path.c_str(), &now), 0);
    EXPECT_TRUE(S_ISFIFO(now.st_mode)) << "the name was not swapped";
}

// The descriptors of the test's folder open right now (the folder itself,
// the lock file, the temporary, the settings file), and those of them that a
// program started at this moment would inherit.
struct OpenInFolder {
    int seen = 0;
    std::vector<std::string> inherited;
};

OpenInFolder LookAtDescriptors(const std::string& folder) {
    OpenInFolder found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (error || target.compare(0, folder.size(), folder) != 0) continue;
        ++found.seen;
        const int flags = fcntl(std::stoi(entry.path().filename().string()), F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC) == 0) found.inherited.push_back(target);
    }
    return found;
}

// Every descriptor a save or a load opens is close-on-exec: a program the
// host starts meanwhile inherits none of them. Looked at while a save first
// reads, takes the lock and flushes the temporary, and while a load reads.
TEST_F(FileFailureTest, NoDescriptorOfASaveOrALoadIsInherited) {
    const std::string where = folder.Path().string();
    std::vector<OpenInFolder> looks;
    const auto look = [&] { looks.push_back(LookAtDescriptors(where)); };
    ASSERT_EQ(settings->SetSIPLocalPort(5111), 0);
    testing_support::BeforeNextRead(look);
    testing_support::BeforeNextFlock(look);
    testing_support::BeforeNextFsync(look);
    EXPECT_EQ(settings->SaveSettings(path.c_str()), 0);
    testing_support::BeforeNextRead(look);
    EXPECT_EQ(settings->LoadSettings(path.c_str()), 0);
    ASSERT_EQ(looks.size(), 4u);
    for (const OpenInFolder& each : looks) {
        EXPECT_GT(each.seen, 0) << "nothing of the folder was open";
        EXPECT_EQ(each.inherited, std::vector<std::string>{});
    }
}

TEST_F(FileFailureTest, ALockFileReplacedBetweenOpenAndLockIsWaitedFor) {
    const std::string lockPath = path + ".lock";
    os::FileLock other;
    std::atomic<bool> otherHolds{false};
    testing_support::BeforeNextFlock([&] {
        ASSERT_EQ(unlink(lockPath.c_str()), 0);
        ASSERT_EQ(other.Acquire(lockPath, 0), os::FileLock::Result::kAcquired);
        otherHolds = true;
    });
    ASSERT_EQ(settings->SetSIPLocalPort(5111), 0);
    std::future<int> save = std::async(std::launch::async, [&] { return settings->SaveSettings(path.c_str()); });
    const Clock::time_point deadline = Clock::now() + milliseconds(1000);
    while (!otherHolds && Clock::now() < deadline) std::this_thread::sleep_for(milliseconds(1));
    ASSERT_TRUE(otherHolds);
    EXPECT_EQ(save.wait_for(milliseconds(300)), std::future_status::timeout) << "two writers held the lock at once";
    EXPECT_EQ(ReadBytes(path), kStored);
    other.Release();
    EXPECT_EQ(save.get(), 0);
    EXPECT_NE(ReadBytes(path).find("SIPLocalPort=5111"), std::string::npos);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"settings.ini"});
}

// A folder or a FIFO at the lock file's name is no lock: refused at once and
// left as it is.
TEST_F(FileFailureTest, ALockNameThatIsNoRegularFileIsRefused) {
    const std::string lockPath = path + ".lock";
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a folder");
        ASSERT_EQ(fifo ? mkfifo(lockPath.c_str(), 0600) : mkdir(lockPath.c_str(), 0700), 0);
        ASSERT_EQ(settings->SetSIPLocalPort(5111), 0);
        TraceRecorder traces;
        const Clock::time_point begin = Clock::now();
        EXPECT_EQ(settings->SaveSettings(path.c_str()), -1);
        EXPECT_LT(Clock::now() - begin, milliseconds(1000));
        ExpectOneLineNaming(traces, path, "lock file could not be created");
        EXPECT_EQ(ReadBytes(path), kStored);
        struct stat info {};
        ASSERT_EQ(lstat(lockPath.c_str(), &info), 0);
        EXPECT_TRUE(fifo ? S_ISFIFO(info.st_mode) : S_ISDIR(info.st_mode));
        ASSERT_EQ(fifo ? unlink(lockPath.c_str()) : rmdir(lockPath.c_str()), 0);
    }
}

}  // namespace
