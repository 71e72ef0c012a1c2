// SPDX-License-Identifier: MIT
// Saves and loads when one step fails, on both systems: the settings file
// reaches the file system through the wrapper of FailingFileSystem.h, which
// fails any call on demand or acts just before it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "BaseMgrSettingsImpl.h"
#include "FailingFileSystem.h"
#include "FileBytes.h"
#include "IBaseMgrService.h"
#include "LastFailure.h"
#include "SettingFile.h"
#include "StoredSettingsFile.h"
#include "TemporaryFolder.h"
#include "TraceRecorder.h"

namespace {

using os::FileStatus;
using testing_support::FileCall;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class FileFailureTest : public StoredSettingsFile {
protected:
    void SetUp() override {
        StoredSettingsFile::SetUp();
        if (HasFatalFailure()) return;
        CSettingFileImpl* file = CSettingFileImpl::instance();
        ASSERT_NE(file, nullptr);
        file->UseFileSystem(&files);
    }
    void TearDown() override {
        if (CSettingFileImpl* file = CSettingFileImpl::instance()) file->UseFileSystem(nullptr);
        StoredSettingsFile::TearDown();
    }

    // The one trace line, which must name the file and the failed step, and
    // the reason GetLastFailure gives: its code, the file and the step.
    void ExpectOneLineAndTheReason(TraceRecorder& traces, std::int32_t code, const char* step) {
        const std::vector<TraceRecord> lines = traces.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].message.find(path), std::string::npos) << lines[0].message;
        EXPECT_NE(lines[0].message.find(step), std::string::npos) << lines[0].message;
        char text[1024] = {};
        EXPECT_EQ(LastFailure(text, sizeof text), code) << text;
        const std::string reason = text;
        EXPECT_EQ(reason.rfind("settings file " + path + ": ", 0), 0u) << reason;
        EXPECT_NE(reason.find(step), std::string::npos) << reason;
    }

    // Nothing left behind: the old bytes, no temporary, no lock still held
    // (the next save goes through at once).
    void ExpectTheOldFileAndNothingHeld() {
        EXPECT_EQ(ReadBytes(path), kStored);
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"settings.ini"});
        files.Clear();
        settings->SetSIPLocalPort(5999);
        const Clock::time_point begin = Clock::now();
        EXPECT_EQ(settings->SaveSettings(path.c_str()), 0);
        EXPECT_LT(Clock::now() - begin, milliseconds(1000)) << "the lock was still held";
        EXPECT_NE(ReadBytes(path).find("SIPLocalPort=5999"), std::string::npos);
    }

    testing_support::FailingFileSystem files;
};

struct Failure {
    const char* name;
    FileCall call;
    FileStatus status;
    int skip;
    int times;
    std::int32_t code;  // GetLastFailure's
    const char* step;   // in the trace line and in GetLastFailure's text
};

TEST_F(FileFailureTest, EachFailedStepOfASaveLeavesTheOldFileAndSaysWhich) {
    const Failure failures[] = {
        {"the folder not opened", FileCall::kOpenFolder, FileStatus::kFailed, 0, 1, kBaseMgrSettingsPathNotOpened,
         "cannot be opened"},
        {"the first read", FileCall::kRead, FileStatus::kFailed, 0, 1, kBaseMgrSettingsIOError, "read"},
        {"the lock file not made", FileCall::kLock, FileStatus::kFailed, 0, 1, kBaseMgrSettingsNoLockFile, "lock file"},
        {"the lock held by another", FileCall::kLock, FileStatus::kBusy, 0, 1, kBaseMgrSettingsLockBusy, "lock"},
        {"the read again under the lock", FileCall::kRead, FileStatus::kFailed, 1, 1, kBaseMgrSettingsIOError, "read"},
        {"creation of the temporary", FileCall::kCreateTemporary, FileStatus::kFailed, 0, 1, kBaseMgrSettingsIOError,
         "could not be created"},
        {"every temporary name taken", FileCall::kCreateTemporary, FileStatus::kExists, 0, 1000000,
         kBaseMgrSettingsIOError, "could not be created"},
        {"the write of the temporary", FileCall::kWrite, FileStatus::kFailed, 0, 1, kBaseMgrSettingsIOError,
         "could not be written"},
        {"the flush of the temporary", FileCall::kFlush, FileStatus::kFailed, 0, 1, kBaseMgrSettingsIOError,
         "could not be flushed"},
        {"the close of the temporary", FileCall::kClose, FileStatus::kFailed, 0, 1, kBaseMgrSettingsIOError,
         "could not be closed"},
        {"the move into place", FileCall::kReplace, FileStatus::kFailed, 0, 1, kBaseMgrSettingsIOError,
         "could not be renamed"},
        {"another file in its place", FileCall::kReplace, FileStatus::kSwapped, 0, 1, kBaseMgrSettingsSwapped,
         "replaced by someone else"},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.name);
        WriteBytes(path, kStored);
        ASSERT_EQ(settings->SetSIPLocalPort(5111), 0);
        files.Fail(failure.call, failure.status, failure.skip, failure.times);
        {
            TraceRecorder traces;
            EXPECT_EQ(settings->SaveSettings(path.c_str()), -1);
            EXPECT_GT(files.Count(failure.call), failure.skip) << "the step was never reached";
            ExpectOneLineAndTheReason(traces, failure.code, failure.step);
        }
        ExpectTheOldFileAndNothingHeld();
    }
}

TEST_F(FileFailureTest, EachFailedStepOfALoadChangesNoSettingAndSaysWhich) {
    const Failure failures[] = {
        {"the folder not opened", FileCall::kOpenFolder, FileStatus::kFailed, 0, 1, kBaseMgrSettingsPathNotOpened,
         "cannot be opened"},
        {"the read", FileCall::kRead, FileStatus::kFailed, 0, 1, kBaseMgrSettingsIOError, "read"},
        {"the read refused", FileCall::kRead, FileStatus::kDenied, 0, 1, kBaseMgrSettingsNoPermission,
         "permission denied"},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.name);
        WriteBytes(path, kStored);
        ASSERT_EQ(settings->SetSIPLocalPort(5111), 0);
        files.Fail(failure.call, failure.status, failure.skip, failure.times);
        {
            TraceRecorder traces;
            EXPECT_EQ(settings->LoadSettings(path.c_str()), -1);
            EXPECT_GT(files.Count(failure.call), failure.skip) << "the step was never reached";
            ExpectOneLineAndTheReason(traces, failure.code, failure.step);
        }
        EXPECT_EQ(settings->GetSIPLocalPort(), 5111);
        ExpectTheOldFileAndNothingHeld();
    }
}

// Once the move is done the new file is in place: a folder that then fails
// to flush leaves nothing to undo, and the save stands.
TEST_F(FileFailureTest, TheFolderIsFlushedAfterTheRename) {
    ASSERT_EQ(settings->SetSIPLocalPort(5111), 0);
    files.Fail(FileCall::kFlushFolder, FileStatus::kFailed);
    EXPECT_EQ(settings->SaveSettings(path.c_str()), 0);
    EXPECT_EQ(files.Count(FileCall::kFlushFolder), 1);
    EXPECT_NE(ReadBytes(path).find("SIPLocalPort=5111"), std::string::npos);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"settings.ini"});
}

// Someone else's file (or, on POSIX, a link) at the name chosen for the
// temporary, put there just before it is created: the save takes another
// name and neither the planted file nor the link's target is written.
// Windows: a file only, as Wine makes no symbolic links.
TEST_F(FileFailureTest, APlantedTemporaryIsNeverWrittenThrough) {
    const std::string target = folder.File("target");
#ifdef _WIN32
    const bool kinds[] = {false};
#else
    const bool kinds[] = {false, true};
#endif
    for (const bool link : kinds) {
        SCOPED_TRACE(link ? "a link" : "a regular file");
        WriteBytes(path, kStored);
        WriteBytes(target, "theirs\n");
        std::string planted;
        files.Before(FileCall::kCreateTemporary, [&](const std::string& name) {
            planted = folder.File(name);
#ifndef _WIN32
            if (link) {
                ASSERT_EQ(symlink(target.c_str(), planted.c_str()), 0);
                return;
            }
#endif
            WriteBytes(planted, "planted\n");
#ifndef _WIN32
            ASSERT_EQ(chmod(planted.c_str(), 0640), 0);
#endif
        });
        ASSERT_EQ(settings->SetSIPLocalPort(5111), 0);
        EXPECT_EQ(settings->SaveSettings(path.c_str()), 0);
        EXPECT_EQ(files.Count(FileCall::kCreateTemporary), 2) << "another name was taken";
        ASSERT_FALSE(planted.empty());
        EXPECT_EQ(ReadBytes(target), "theirs\n");
        EXPECT_EQ(ReadBytes(planted), link ? "theirs\n" : "planted\n");
#ifndef _WIN32
        struct stat info {};
        ASSERT_EQ(lstat(planted.c_str(), &info), 0);
        EXPECT_EQ(S_ISLNK(info.st_mode), link);
        if (!link) {
            EXPECT_EQ(info.st_mode & 07777, 0640u) << "its mode was changed";
        }
#endif
        EXPECT_NE(ReadBytes(path).find("SIPLocalPort=5111"), std::string::npos);
        std::remove(planted.c_str());
        files.Clear();
    }
}

}  // namespace
