// SPDX-License-Identifier: MIT
// POSIX: what no seam between the settings file and the file system can
// reach, so the system calls are replaced at link time (FileCallFailure.h,
// which reaches the common element library on ELF systems): points inside
// one call (between a read's size and its read, a lock file's open and its
// flock, a look's open and its fstat), the flags of the temporary's creation,
// the descriptors open meanwhile, and the plain replace that the benchmarks
// time bare.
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
#include "SettingFile.h"
#include "StoredSettingsFile.h"
#include "TemporaryFolder.h"
#include "TraceRecorder.h"
#include "os/FileLock.h"
#include "os/FolderFile.h"
#include "os/WholeFile.h"

namespace {

using testing_support::SystemCall;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class LinkTimeFileCalls : public StoredSettingsFile {
protected:
    void TearDown() override {
        testing_support::ClearFileCallFailures();
        StoredSettingsFile::TearDown();
    }

    // The one trace line, which must name the file and the failed step.
    static void ExpectOneLineNaming(TraceRecorder& traces, const std::string& fileName, const char* step) {
        const std::vector<TraceRecord> lines = traces.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].message.find(fileName), std::string::npos) << lines[0].message;
        EXPECT_NE(lines[0].message.find(step), std::string::npos) << lines[0].message;
    }
};

struct Failure {
    const char* name;
    SystemCall call;
    int error;
    int skip;
    int times;
    const char* step;  // in the trace line
};

// The OS layer's plain replace (the benchmarks' reference on POSIX): a failed
// step leaves the old file and no temporary.
TEST_F(LinkTimeFileCalls, EachFailedStepOfThePlainReplaceLeavesTheOldFile) {
    const Failure failures[] = {
        {"fsync of the temporary", SystemCall::kFsync, EIO, 0, 1, ""},
        {"the rename", SystemCall::kRename, EXDEV, 0, 1, ""},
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

// A file cut short between its size and its read: what is there is read, no
// byte more.
TEST_F(LinkTimeFileCalls, AFileThatShrinksDuringTheReadIsReadAsItIsNow) {
    const std::string shorter = "[BaseMgrSetting]\r\nLanguage=english";
    testing_support::BeforeNextRead([&] { ASSERT_EQ(truncate(path.c_str(), shorter.size()), 0); });
    CSettingFileImpl* file = CSettingFileImpl::instance();
    ASSERT_TRUE(file->SetFileName(path));
    std::string value;
    EXPECT_TRUE(file->GetValue("BaseMgrSetting", "Language", value));
    EXPECT_EQ(value, "english");
    EXPECT_FALSE(file->GetValue("BaseMgrSetting", "SIPLocalPort", value));
}

// The temporary is created only where nothing is, never through a link:
// a file or link planted at its name is passed over (FileFailureTest).
TEST_F(LinkTimeFileCalls, TheTemporaryIsCreatedOnlyWhereNothingIs) {
    ASSERT_EQ(settings->SetSIPLocalPort(5111), 0);
    EXPECT_EQ(settings->SaveSettings(path.c_str()), 0);
    const int flags = testing_support::FlagsOfLastTemporaryCreation();
    EXPECT_EQ(flags & (O_EXCL | O_NOFOLLOW), O_EXCL | O_NOFOLLOW);
}

// A look at the file (the host program's check) judges the file it opened:
// a FIFO put in its name right after the open changes nothing.
TEST_F(LinkTimeFileCalls, ALookAtTheFileJudgesTheFileItOpened) {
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
TEST_F(LinkTimeFileCalls, NoDescriptorOfASaveOrALoadIsInherited) {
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

// Another writer lets go (removing the lock file) and a third takes a new
// lock file, between this writer's open and its lock: the lock it then gets
// on the removed file is no lock, and it waits for the new one.
TEST_F(LinkTimeFileCalls, ALockFileReplacedBetweenOpenAndLockIsWaitedFor) {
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
TEST_F(LinkTimeFileCalls, ALockNameThatIsNoRegularFileIsRefused) {
    const std::string lockPath = path + ".lock";
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a folder");
        ASSERT_EQ(fifo ? mkfifo(lockPath.c_str(), 0600) : mkdir(lockPath.c_str(), 0700), 0);
        ASSERT_EQ(settings->SetSIPLocalPort(5111), 0);
        TraceRecorder traces;
        const Clock::time_point begin = Clock::now();
        EXPECT_EQ(settings->SaveSettings(path.c_str()), -1);
        EXPECT_LT(Clock::now() - begin, milliseconds(1000));
        ExpectOneLineNaming(traces, path, "lock file (.lock) could not be created");
        EXPECT_EQ(ReadBytes(path), kStored);
        struct stat info {};
        ASSERT_EQ(lstat(lockPath.c_str(), &info), 0);
        EXPECT_TRUE(fifo ? S_ISFIFO(info.st_mode) : S_ISDIR(info.st_mode));
        ASSERT_EQ(fifo ? unlink(lockPath.c_str()) : rmdir(lockPath.c_str()), 0);
    }
}

}  // namespace
