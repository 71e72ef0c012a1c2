// SPDX-License-Identifier: MIT
// Batches of the settings-file facility and the writers' lock, on real files.
// Runs on both systems: the lock is held here through a handle of its own,
// which the system treats as any other holder.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "BaseMgrSettingsImpl.h"
#include "SettingFile.h"
#include "FileBytes.h"
#include "TemporaryFolder.h"
#include "Utf16Bytes.h"
#include "os/FileLock.h"

namespace {

using BatchMode = CSettingFileImpl::BatchMode;

class SettingFileBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = CSettingFileImpl::instance();
        ASSERT_NE(file, nullptr);
        path = folder.File("client.ini");
        WriteBytes(path, kBefore);
        file->SetFileName(path);
    }
    void TearDown() override {
        CBaseMgrSettingsImpl::destroy();
        CSettingFileImpl::destroy();
    }

    const std::string kBefore = "[S]\r\na=1\r\nb=2\r\n";
    TemporaryFolder folder;
    CSettingFileImpl* file = nullptr;
    std::string path;
};

TEST_F(SettingFileBatchTest, WritesReachTheFileTogetherAtTheEnd) {
    {
        CSettingFileBatch batch(*file, BatchMode::kWrite);
        ASSERT_TRUE(batch.Begun());
        ASSERT_TRUE(file->SetValue("S", "a", "10"));
        // The number ends up as text, c=30, under a [T] header added after the existing section.
        ASSERT_TRUE(file->SetValue("T", "c", 30));
        std::string value;
        EXPECT_TRUE(file->GetValue("S", "a", value));
        EXPECT_EQ(value, "10") << "the batch reads what it wrote";
        // ReadBytes opens the file by itself, past the facility, so it sees a=1 on disk while
        // GetValue above already answers 10.
        EXPECT_EQ(ReadBytes(path), kBefore) << "nothing on disk before the end";
        EXPECT_TRUE(batch.Commit());
    }
    EXPECT_EQ(ReadBytes(path), "[S]\r\na=10\r\nb=2\r\n[T]\r\nc=30\r\n");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"client.ini"}) << "no temporary or lock file left";
}

// What another program wrote in the middle of a batch stays, whether the
// batch read nothing before its end (its writes weighed once, on the
// snapshot) or read what it wrote (its writes made on the snapshot then).
TEST_F(SettingFileBatchTest, WritesMadeOnTheFileAsItIsAtTheEnd) {
    for (const bool readInBetween : {false, true}) {
        SCOPED_TRACE(readInBetween ? "read in between" : "no read");
        WriteBytes(path, kBefore);
        {
            CSettingFileBatch batch(*file, BatchMode::kWrite);
            ASSERT_TRUE(batch.Begun());
            ASSERT_TRUE(file->SetValue("S", "a", "10"));
            ASSERT_TRUE(file->SetValue("S", "c", "30"));
            std::string value;
            EXPECT_EQ(readInBetween && file->GetValue("S", "c", value), readInBetween);
            WriteBytes(path, "; theirs\r\n[S]\r\nb=20\r\na=1\r\n");
            EXPECT_TRUE(batch.Commit());
        }
        EXPECT_EQ(ReadBytes(path), "; theirs\r\n[S]\r\nb=20\r\na=10\r\nc=30\r\n");
    }
}

TEST_F(SettingFileBatchTest, AnUnfinishedOrUnchangedBatchWritesNothing) {
    {
        CSettingFileBatch batch(*file, BatchMode::kWrite);
        ASSERT_TRUE(file->SetValue("S", "a", "10"));
    }
    EXPECT_EQ(ReadBytes(path), kBefore) << "a batch left without Commit writes nothing";

    // Another program that takes no lock changes the file in the middle of a
    // batch: a batch without changes must not put its older snapshot back.
    const std::string theirs = kBefore + "[Theirs]\r\nx=7\r\n";
    CSettingFileBatch batch(*file, BatchMode::kWrite);
    // Stores the 1 that is already there, which does not count as a change, so Commit succeeds
    // without writing.
    ASSERT_TRUE(file->SetValue("S", "a", "1"));
    WriteBytes(path, theirs);
    EXPECT_TRUE(batch.Commit());
    EXPECT_EQ(ReadBytes(path), theirs);
}

TEST_F(SettingFileBatchTest, AReadBatchReadsOneSnapshotAndWritesNothing) {
    CSettingFileBatch batch(*file, BatchMode::kRead);
    ASSERT_TRUE(batch.Begun());
    std::string value;
    ASSERT_TRUE(file->GetValue("S", "a", value));
    // Replaces both values between the two reads: b is now 6 on disk, and 2 can only come from the
    // content the batch took before.
    WriteBytes(path, "[S]\r\na=5\r\nb=6\r\n");
    ASSERT_TRUE(file->GetValue("S", "b", value));
    EXPECT_EQ(value, "2") << "the second key comes from the same version as the first";
    EXPECT_FALSE(file->SetValue("S", "a", "9"));
    EXPECT_FALSE(file->BeginBatch(BatchMode::kWrite)) << "no batch inside a batch";
    EXPECT_FALSE(file->SetFileName(folder.File("other.ini"))) << "the file stays for the whole batch";
    EXPECT_TRUE(batch.Commit());
    // The batch object is still in scope, so it is Commit that ended the batch, not the
    // destructor.
    ASSERT_TRUE(file->GetValue("S", "a", value));
    EXPECT_EQ(value, "5") << "after the batch, reads see the file again";
    EXPECT_EQ(ReadBytes(path), "[S]\r\na=5\r\nb=6\r\n");
}

TEST_F(SettingFileBatchTest, ABatchOnAMissingFileCreatesItOnlyWhenItWrites) {
    const std::string fresh = folder.File("fresh.ini");
    file->SetFileName(fresh);
    {
        CSettingFileBatch batch(*file, BatchMode::kRead);
        std::string value;
        EXPECT_FALSE(file->GetValue("S", "a", value));
    }
    {
        CSettingFileBatch batch(*file, BatchMode::kWrite);
        EXPECT_TRUE(batch.Commit());
    }
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"client.ini"}) << "neither batch created the file";
}

// A batch given its file name works on that file and keeps its own outcome,
// while other threads run batches on other files and set the shared name.
TEST_F(SettingFileBatchTest, ANamedBatchKeepsItsFileAndItsOutcomeWhateverOtherThreadsDo) {
    const std::string unreadable = folder.File("a-folder.ini");
    ASSERT_TRUE(std::filesystem::create_directory(unreadable));
    constexpr int kRounds = 1000;
    std::atomic<bool> stop{false};
    std::thread renamer([&] {
        for (int k = 0; !stop.load(); ++k) file->SetFileName(k % 2 == 0 ? unreadable : path);
    });
    int wrongOnTheFile = 0;
    int wrongOnTheFolder = 0;
    std::thread other([&] {
        for (int k = 0; k < kRounds; ++k) {
            CSettingFileBatch batch(*file, unreadable, BatchMode::kRead);
            if (batch.Begun() || batch.Failure() != CSettingFileImpl::Failure::kNotRegular) ++wrongOnTheFolder;
        }
    });
    for (int k = 0; k < kRounds; ++k) {
        CSettingFileBatch batch(*file, path, BatchMode::kRead);
        std::string value;
        if (!batch.Begun() || !file->GetValue("S", "a", value) || value != "1" ||
            batch.Failure() != CSettingFileImpl::Failure::kNotWritten)
            ++wrongOnTheFile;
    }
    other.join();
    stop = true;
    renamer.join();
    EXPECT_EQ(wrongOnTheFile, 0) << "batches on the readable file that failed or read elsewhere";
    EXPECT_EQ(wrongOnTheFolder, 0) << "batches on the folder that began or gave another reason";
    EXPECT_EQ(ReadBytes(path), kBefore);
}

// Another writer holds the lock past the two seconds a writer waits.
TEST_F(SettingFileBatchTest, ALockHeldTooLongFailsTheSaveAndLeavesTheFile) {
    CBaseMgrSettingsImpl* settings = CBaseMgrSettingsImpl::instance();
    ASSERT_NE(settings, nullptr);
    {
        os::FileLock other;
        // The name must be the settings path plus ".lock", the same one SaveSettings locks; with
        // another name the save below would not be held up.
        ASSERT_EQ(other.Acquire(path + ".lock", 0), os::FileLock::Result::kAcquired);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(settings->SaveSettings(path.c_str()), -1);
        const auto waited = std::chrono::steady_clock::now() - started;
        // The bound lies below the two seconds to leave room for timing, and the 30 seconds below
        // only catch a wait that does not end.
        EXPECT_GE(waited, std::chrono::milliseconds(1500));
        EXPECT_LT(waited, std::chrono::seconds(30));
        EXPECT_EQ(ReadBytes(path), kBefore);
        EXPECT_EQ(settings->LoadSettings(path.c_str()), 0) << "readers take no lock";
    }
    // Leaving the scope destroyed the other handle and freed the lock. The same settings object is
    // used again, to show that a failed save does not block a later one.
    EXPECT_EQ(settings->SaveSettings(path.c_str()), 0) << "once the lock is free";
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"client.ini"});
}

}  // namespace

// A refused value in the middle of a batch is reported and left out; the
// values before and after it are written. Refused before the batch sees it (a
// line end) or by the batch's own copy of the file (no UTF-16 for it).
TEST_F(SettingFileBatchTest, ARefusedValueBetweenTwoGoodOnesLeavesThemWritten) {
    struct Case {
        const char* name;
        std::string before;
        const char* refused;
        std::string after;
    };
    const Case cases[] = {
        {"a line end", kBefore, "20\r\nc=30", "[S]\r\na=10\r\nb=2\r\nc=40\r\n"},
        {"a lone surrogate in a UTF-16 file", Utf16Bytes(u"[S]\r\na=1\r\nb=2\r\n"), "\xED\xA0\x80",
         Utf16Bytes(u"[S]\r\na=10\r\nb=2\r\nc=40\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, c.before);
        {
            CSettingFileBatch batch(*file, BatchMode::kWrite);
            ASSERT_TRUE(batch.Begun());
            EXPECT_TRUE(file->SetValue("S", "a", "10"));
            EXPECT_FALSE(file->SetValue("S", "b", c.refused));
            EXPECT_TRUE(file->SetValue("S", "c", "40"));
            EXPECT_TRUE(batch.Commit());
        }
        EXPECT_EQ(ReadBytes(path), c.after);
    }
}
