// SPDX-License-Identifier: MIT
// GetLastFailure: the reason for each provoked failure of the settings and the
// timer service, as a code and a text that names its particulars; the buffer
// rules; and what clears the record. The user agent's steps are in
// tests/ua/UserAgentFakeTest.cpp.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "AllocationFailure.h"
#include "FailingFileSystem.h"
#include "FileBytes.h"
#include "IBaseMgrService.h"
#include "IBaseMgrSettings.h"
#include "ITimerService.h"
#include "SettingFile.h"
#include "TemporaryFolder.h"
#include "os/FileLock.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include "AsAnotherUser.h"
#else
#include <windows.h>
#endif

extern "C" IBaseMgrService* GetBaseMgrService();

namespace {

class LastFailure : public ::testing::Test {
protected:
    void SetUp() override {
        service_ = GetBaseMgrService();
        ASSERT_NE(service_, nullptr);
        settings_ = service_->GetSettings();
        ASSERT_NE(settings_, nullptr);
    }
    void TearDown() override {
        if (service_ != nullptr) service_->Release();
    }

    // The code, with the whole text.
    int32_t Last(std::string& text) {
        char buffer[2048];
        const int32_t code = service_->GetLastFailure(buffer, sizeof buffer);
        text = buffer;
        return code;
    }

    IBaseMgrService* service_ = nullptr;
    IBaseMgrSettings* settings_ = nullptr;
    TemporaryFolder folder_;
};

TEST_F(LastFailure, NoneUntilAFailureWhichASuccessKeepsAndANewObjectForgets) {
    std::string text = "untouched";
    EXPECT_EQ(Last(text), kBaseMgrNoFailure);
    EXPECT_EQ(text, "");

    EXPECT_EQ(settings_->SetSIPLocalPort(0), -1);
    EXPECT_EQ(Last(text), kBaseMgrSettingRefused);
    EXPECT_EQ(text, "SetSIPLocalPort(0): 0 is refused, the setting keeps its value");
    EXPECT_EQ(settings_->SetSIPLocalPort(5070), 0);
    EXPECT_EQ(Last(text), kBaseMgrSettingRefused) << "a success does not clear it";
    // Nor does a save, or a timer's whole life.
    const std::string saved = folder_.File("saved.ini");
    EXPECT_EQ(settings_->SaveSettings(saved.c_str()), 0);
    ITimerService* timers = service_->GetTimerService();
    ASSERT_NE(timers, nullptr);
    const int id = timers->AddTimer(0, 1000);
    EXPECT_EQ(timers->StartTimer(id), 0);
    EXPECT_EQ(timers->StopTimer(id), 0);
    EXPECT_EQ(timers->RemoveTimer(id), 0);
    EXPECT_EQ(service_->ReleaseTimerService(), 0);
    EXPECT_EQ(Last(text), kBaseMgrSettingRefused) << "a save or a timer cleared it";
    EXPECT_EQ(text, "SetSIPLocalPort(0): 0 is refused, the setting keeps its value");

    // A refused value in a loaded file is no failure of the load.
    const std::string file = folder_.File("client.ini");
    WriteBytes(file, "[BaseMgrSetting]\r\nSIPLocalPort=0\r\nEnableEncrypt=0\r\n");
    EXPECT_EQ(settings_->SetRTPLocalPortBase(0), -1);
    EXPECT_EQ(settings_->LoadSettings(file.c_str()), 0);
    EXPECT_EQ(Last(text), kBaseMgrSettingRefused);
    EXPECT_EQ(text.rfind("SetRTPLocalPortBase(0): ", 0), 0u) << text;

    EXPECT_EQ(settings_->ResetSettings(), -1) << "encryption is never enabled";
    EXPECT_EQ(Last(text), kBaseMgrSettingRefused);
    EXPECT_NE(text.find("EnableEncrypt=1"), std::string::npos) << text;

    service_->Release();
    service_ = GetBaseMgrService();
    ASSERT_NE(service_, nullptr);
    EXPECT_EQ(Last(text), kBaseMgrNoFailure) << "none since this object was created";
    EXPECT_EQ(text, "");
}

TEST_F(LastFailure, TheTextFitsTheBufferAndANullOrEmptyOneIsLeftAlone) {
    ASSERT_EQ(settings_->SetEnableEncrypt(7), -1);
    const std::string full = "SetEnableEncrypt(7): encryption is not supported, EnableEncrypt stays 0";
    struct Case {
        const char* name;
        int32_t size;
        std::string expected;  // what the buffer holds; untouched bytes are '#'
    };
    const Case cases[] = {
        {"negative size", -1, std::string(8, '#')},
        {"size 0", 0, std::string(8, '#')},
        {"size 1: the NUL alone", 1, std::string(1, '\0') + std::string(7, '#')},
        {"size 5: four bytes and the NUL", 5, full.substr(0, 4) + '\0' + std::string(3, '#')},
        {"exactly the text and its NUL", static_cast<int32_t>(full.size() + 1), full + '\0' + std::string(8, '#')},
        {"larger", 200, full + '\0' + std::string(8, '#')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[256];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(service_->GetLastFailure(buffer, c.size), kBaseMgrSettingRefused);
        EXPECT_EQ(std::string(buffer, c.expected.size()), c.expected);
    }
    EXPECT_EQ(service_->GetLastFailure(nullptr, 100), kBaseMgrSettingRefused) << "null: the code alone";
}

// One provoked refusal of the settings file: the file as arranged, the
// operation, and what GetLastFailure then says.
struct Refusal {
    const char* name;
    // Prepares the folder and gives the file name; false: the case cannot run here.
    std::function<bool(const TemporaryFolder&, std::string&)> arrange;
    bool save;  // SaveSettings, or LoadSettings
    int32_t code;
    const char* reason;
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class SettingsFileRefusal : public LastFailure, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SettingsFileRefusal, GivesItsCodeAndNamesTheFile) {
    const Refusal& refusal = GetParam();
    std::string file;
    if (!refusal.arrange(folder_, file)) GTEST_SKIP() << "cannot be arranged on this system or as this user";
    const int result = refusal.save ? settings_->SaveSettings(file.c_str()) : settings_->LoadSettings(file.c_str());
    EXPECT_EQ(result, -1);
    std::string text;
    EXPECT_EQ(Last(text), refusal.code) << text;
    EXPECT_EQ(text, std::string("settings file ") + file + ": " + refusal.reason);
}

bool MakeFolder(const TemporaryFolder& folder, std::string& file) {
    file = folder.File("client.ini");
    return std::filesystem::create_directory(file);
}

bool OverTheBound(const TemporaryFolder& folder, std::string& file) {
    file = folder.File("client.ini");
    WriteBytes(file, "[BaseMgrSetting]\r\n; " + std::string(CSettingFileImpl::kMostBytes, 'x') + "\r\n");
    return true;
}

bool MissingFolder(const TemporaryFolder& folder, std::string& file) {
    file = folder.File("gone") + "/client.ini";
    return true;
}

// A name longer than the system takes: 255 bytes on every Linux file system,
// and on Windows longer than a path of the ANSI calls may be; for the file
// itself and for a folder on its way.
bool LongFileName(const TemporaryFolder& folder, std::string& file) {
    file = folder.File(std::string(300, 'n') + ".ini");
    return true;
}

bool LongFolderName(const TemporaryFolder& folder, std::string& file) {
    file = folder.File(std::string(300, 'd')) + "/client.ini";
    return true;
}

const Refusal kEverywhere[] = {
    {"AFolder", MakeFolder, false, kBaseMgrSettingsNotRegularFile, "not a regular file (a folder, FIFO or device)"},
    {"OverTheBound", OverTheBound, false, kBaseMgrSettingsTooLarge, "over the size bound of 1048576 bytes (1 MiB)"},
    {"SaveIntoAMissingFolder", MissingFolder, true, kBaseMgrSettingsNoLockFile,
     "its lock file (.lock) could not be created: the folder is missing or not writable, or something else is in its "
     "place"},
    {"LoadOfAFileNameTooLong", LongFileName, false, kBaseMgrSettingsPathNotOpened,
     "the name is longer than the system allows (the whole path, or one name on it)"},
    {"SaveOfAFileNameTooLong", LongFileName, true, kBaseMgrSettingsPathNotOpened,
     "the name is longer than the system allows (the whole path, or one name on it)"},
    {"SaveInAFolderNameTooLong", LongFolderName, true, kBaseMgrSettingsPathNotOpened,
     "the name is longer than the system allows (the whole path, or one name on it)"},
};
INSTANTIATE_TEST_SUITE_P(Everywhere, SettingsFileRefusal, ::testing::ValuesIn(kEverywhere),
                         [](const ::testing::TestParamInfo<Refusal>& param) { return std::string(param.param.name); });

TEST_F(LastFailure, ANullOrEmptyFileNameIsNamedAsSuch) {
    std::string text;
    EXPECT_EQ(settings_->LoadSettings(nullptr), -1);
    EXPECT_EQ(Last(text), kBaseMgrSettingsNoFileName);
    EXPECT_EQ(text, "settings file: no file name (null)");
    EXPECT_EQ(settings_->SaveSettings(""), -1);
    EXPECT_EQ(Last(text), kBaseMgrSettingsNoFileName);
    EXPECT_EQ(text, "settings file \"\": no file name");
}

// A byte of the file name outside printable ASCII reaches the text as \xHH;
// a name too long for the text keeps its end, which names the file.
TEST_F(LastFailure, AFileNameIsEscapedAndALongOneKeepsItsEnd) {
    // The name as the system's narrow names have it (UTF-8 on Windows here).
    const std::string odd = folder_.File("caf\xe9");
    ASSERT_TRUE(std::filesystem::create_directory(odd));
    std::string escaped;
    for (const char c : odd) {
        const unsigned char byte = static_cast<unsigned char>(c);
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", byte);
        escaped += byte >= 0x20 && byte < 0x7f ? std::string(1, c) : std::string(hex);
    }
    ASSERT_NE(escaped, odd);
    std::string text;
    EXPECT_EQ(settings_->LoadSettings(odd.c_str()), -1);
    EXPECT_EQ(Last(text), kBaseMgrSettingsNotRegularFile);
    EXPECT_EQ(text, "settings file " + escaped + ": not a regular file (a folder, FIFO or device)");

    const std::string longName = folder_.File(std::string(150, 'a')) + "/" + std::string(150, 'b') + "/" +
                                 std::string(150, 'c') + "/" + std::string(150, 'd') + "/client.ini";
    EXPECT_EQ(settings_->SaveSettings(longName.c_str()), -1);
    Last(text);  // the reason itself depends on the system's bound for a path
    EXPECT_EQ(text.rfind("settings file ...", 0), 0u) << text;
    EXPECT_NE(text.find(std::string(150, 'd') + "/client.ini: "), std::string::npos) << text;
    EXPECT_LT(text.size(), 1024u);
}

TEST_F(LastFailure, TheTimerServiceNamesTheRefusedCall) {
    ITimerService* timers = service_->GetTimerService();
    ASSERT_NE(timers, nullptr);
    struct Case {
        const char* name;
        std::function<int()> call;
        const char* text;
    };
    const Case cases[] = {
        {"null callback", [&] { return timers->SetCallback(nullptr); }, "SetCallback: a null callback is refused"},
        {"no callback", [&] { return timers->ClearCallback(); }, "ClearCallback: no callback was set"},
        {"interval 0", [&] { return timers->AddTimer(3, 0); }, "AddTimer(3, 0): the interval must be above 0 ms"},
        {"unknown id", [&] { return timers->StartTimer(77); }, "StartTimer(77): no timer has that id"},
        {"removed id", [&] { return timers->RemoveTimer(78); }, "RemoveTimer(78): no timer has that id"},
        {"stopped timer", [&] { return timers->StopTimer(timers->AddTimer(0, 100)); },
         "StopTimer(1): no running timer has that id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), -1);
        std::string text;
        EXPECT_EQ(Last(text), kBaseMgrTimerCallRefused);
        EXPECT_EQ(text, c.text);
    }
    EXPECT_EQ(service_->ReleaseTimerService(), 0);
}

// The record is each thread's own, as errno is: two threads failing different
// calls in a loop each read their own code and whole text every time, never
// the other's or a mix, and a thread that never failed reads 0 meanwhile.
TEST_F(LastFailure, EachThreadReadsTheReasonOfItsOwnLastFailedCall) {
    ITimerService* timers = service_->GetTimerService();
    ASSERT_NE(timers, nullptr);
    constexpr int kRounds = 100000;
    struct Failing {
        std::function<int()> call;
        int32_t code;
        const char* text;
        int wrong = 0;
    };
    Failing port{[this] { return settings_->SetSIPLocalPort(0); }, kBaseMgrSettingRefused,
                 "SetSIPLocalPort(0): 0 is refused, the setting keeps its value"};
    Failing timer{[timers] { return timers->StopTimer(222222); }, kBaseMgrTimerCallRefused,
                  "StopTimer(222222): no running timer has that id"};
    auto run = [this](Failing* failing) {
        char text[256];
        for (int k = 0; k < kRounds; ++k) {
            if (failing->call() != -1 || service_->GetLastFailure(text, sizeof text) != failing->code ||
                std::strcmp(text, failing->text) != 0)
                ++failing->wrong;
        }
    };
    std::atomic<bool> done{false};
    int readOthers = 0;
    std::thread first(run, &port);
    std::thread second(run, &timer);
    std::thread bystander([&] {
        std::string text;
        while (!done.load())
            if (Last(text) != kBaseMgrNoFailure || !text.empty()) ++readOthers;
    });
    first.join();
    second.join();
    done = true;
    bystander.join();
    EXPECT_EQ(port.wrong, 0) << "rounds of the refused port that read another reason";
    EXPECT_EQ(timer.wrong, 0) << "rounds of the refused timer call that read another reason";
    EXPECT_EQ(readOthers, 0) << "reads of a thread that never failed that gave a reason";
    std::string text;
    EXPECT_EQ(Last(text), kBaseMgrNoFailure);
    EXPECT_EQ(service_->ReleaseTimerService(), 0);
}

// Two threads load two different files at once: each load works on its own
// file and reports its own reason. Before, the file name was set apart from
// the batch and the reason read after it, so either could be the other's.
TEST_F(LastFailure, TwoThreadsLoadingTwoFilesEachApplyAndReportTheirOwn) {
    const std::string readable = folder_.File("readable.ini");
    WriteBytes(readable, "[BaseMgrSetting]\r\nSIPLocalPort=5071\r\n");
    const std::string unreadable = folder_.File("a-folder.ini");
    ASSERT_TRUE(std::filesystem::create_directory(unreadable));
    const std::string unreadableReason =
        "settings file " + unreadable + ": not a regular file (a folder, FIFO or device)";
    constexpr int kRounds = 2000;
    int wrongOnTheFile = 0;
    int wrongOnTheFolder = 0;
    std::thread other([&] {
        char text[2048];
        for (int k = 0; k < kRounds; ++k) {
            if (settings_->LoadSettings(unreadable.c_str()) != -1 ||
                service_->GetLastFailure(text, sizeof text) != kBaseMgrSettingsNotRegularFile ||
                text != unreadableReason)
                ++wrongOnTheFolder;
        }
    });
    char text[2048];
    for (int k = 0; k < kRounds; ++k) {
        settings_->SetSIPLocalPort(6000 + k % 7);
        if (settings_->LoadSettings(readable.c_str()) != 0 || settings_->GetSIPLocalPort() != 5071 ||
            service_->GetLastFailure(text, sizeof text) != kBaseMgrNoFailure)
            ++wrongOnTheFile;
    }
    other.join();
    EXPECT_EQ(wrongOnTheFile, 0) << "loads of the readable file that failed, applied nothing or read a reason";
    EXPECT_EQ(wrongOnTheFolder, 0) << "loads of the folder that succeeded or gave another reason";
}

// Every allocation of the hand-out fails in turn: null gives out of memory,
// an object without its thread says that no timer will report.
TEST_F(LastFailure, TheTimerServiceWithoutMemoryOrWithoutItsThread) {
    bool sawNull = false;
    bool sawNoThread = false;
    for (std::size_t n = 0;; ++n) {
        SCOPED_TRACE(n);
        ITimerService* timers = nullptr;
        {
            testing_support::AllocationFailureGuard failOne(n);
            timers = service_->GetTimerService();
        }
        if (testing_support::FailedAllocations() == 0) break;
        std::string text;
        const int32_t code = Last(text);
        if (timers == nullptr) {
            sawNull = true;
            EXPECT_EQ(code, kBaseMgrTimerOutOfMemory);
            EXPECT_EQ(text, "GetTimerService: out of memory for the timer service");
        } else if (code == kBaseMgrTimerThreadNotStarted) {
            sawNoThread = true;
            EXPECT_EQ(text, "GetTimerService: the timer thread could not be started; no timer will report");
        }
        EXPECT_EQ(service_->ReleaseTimerService(), 0);
    }
    EXPECT_TRUE(sawNull);
#ifndef _WIN32
    // The thread library's allocations fail only where the replaced operator
    // new reaches into shared libraries (ELF).
    EXPECT_TRUE(sawNoThread);
#else
    (void)sawNoThread;
#endif
    EXPECT_EQ(service_->ReleaseTimerService(), 0);
}

// The file is given another one's place between the read and the replace
// (both systems: the settings file's calls are wrapped).
TEST_F(LastFailure, AFileSwappedDuringTheSave) {
    const std::string file = folder_.File("client.ini");
    const std::string other = folder_.File("other.ini");
    WriteBytes(file, "[BaseMgrSetting]\r\n");
    WriteBytes(other, "theirs\r\n");
    testing_support::FailingFileSystem files;
    files.Before(testing_support::FileCall::kCreateTemporary,
                 [&](const std::string&) { std::filesystem::rename(other, file); });
    CSettingFileImpl* settingFile = CSettingFileImpl::instance();
    ASSERT_NE(settingFile, nullptr);
    settingFile->UseFileSystem(&files);
    EXPECT_EQ(settings_->SaveSettings(file.c_str()), -1);
    settingFile->UseFileSystem(nullptr);
    std::string text;
    EXPECT_EQ(Last(text), kBaseMgrSettingsSwapped);
    EXPECT_EQ(text, "settings file " + file + ": replaced by someone else during the save");
}

// Waits out the 2 s the save gives another writer.
TEST_F(LastFailure, ALockHeldPastTheWait) {
    const std::string file = folder_.File("client.ini");
    os::FileLock other;
    ASSERT_EQ(other.Acquire(file + ".lock", 0), os::FileLock::Result::kAcquired);
    EXPECT_EQ(settings_->SaveSettings(file.c_str()), -1);
    std::string text;
    EXPECT_EQ(Last(text), kBaseMgrSettingsLockBusy);
    EXPECT_EQ(text, "settings file " + file + ": another writer held its lock file (.lock) for the whole 2 s wait");
}

#ifndef _WIN32

// The folder lets everyone in; the file is root's alone, and the load runs as
// the user nobody. As any other user the file is made unreadable to its owner.
bool Unreadable(const TemporaryFolder& folder, std::string& file) {
    file = folder.File("client.ini");
    WriteBytes(file, "[BaseMgrSetting]\r\n");
    return chmod(folder.Path().c_str(), 0755) == 0 && chmod(file.c_str(), 0000) == 0;
}

bool Fifo(const TemporaryFolder& folder, std::string& file) {
    file = folder.File("client.ini");
    return mkfifo(file.c_str(), 0600) == 0;
}

bool LoopOfLinks(const TemporaryFolder& folder, std::string& file) {
    file = folder.File("client.ini");
    return symlink(folder.File("other.ini").c_str(), file.c_str()) == 0 &&
           symlink(file.c_str(), folder.File("other.ini").c_str()) == 0;
}

// Another user's link in a folder that everyone may write: only root can
// give a link to another user.
bool ForeignLink(const TemporaryFolder& folder, std::string& file) {
    if (geteuid() != 0) return false;
    const std::string shared = folder.File("shared");
    const std::string target = folder.File("target.ini");
    WriteBytes(target, "[BaseMgrSetting]\r\n");
    file = shared + "/client.ini";
    return chmod(folder.Path().c_str(), 0755) == 0 && mkdir(shared.c_str(), 0755) == 0 &&
           chmod(shared.c_str(), 01777) == 0 && symlink(target.c_str(), file.c_str()) == 0 &&
           lchown(file.c_str(), AsAnotherUser::kNobody, AsAnotherUser::kNoGroup) == 0;
}

const Refusal kPosix[] = {
    {"AFifo", Fifo, false, kBaseMgrSettingsNotRegularFile, "not a regular file (a folder, FIFO or device)"},
    {"ALoopOfLinks", LoopOfLinks, true, kBaseMgrSettingsPathNotOpened,
     "a loop of links, or a folder on its way that cannot be opened"},
    {"AnotherUsersLinkInASharedFolder", ForeignLink, false, kBaseMgrSettingsLinkRefused,
     "a link owned by another user in a folder that everyone may write, refused"},
};
INSTANTIATE_TEST_SUITE_P(Posix, SettingsFileRefusal, ::testing::ValuesIn(kPosix),
                         [](const ::testing::TestParamInfo<Refusal>& param) { return std::string(param.param.name); });

TEST_F(LastFailure, NoPermissionToReadTheFile) {
    std::string file;
    ASSERT_TRUE(Unreadable(folder_, file));
    std::string text;
    {
        AsAnotherUser user;  // root reads whatever the mode says
        EXPECT_EQ(settings_->LoadSettings(file.c_str()), -1);
        EXPECT_EQ(Last(text), kBaseMgrSettingsNoPermission);
    }
    EXPECT_EQ(text, "settings file " + file + ": permission denied");
}

// The folder takes new files, the file may be read but not written: the
// replace is refused for want of permission, not for an I/O error.
TEST_F(LastFailure, NoPermissionToWriteTheFile) {
    const std::string file = folder_.File("client.ini");
    WriteBytes(file, "[BaseMgrSetting]\r\n");
    ASSERT_EQ(chmod(folder_.Path().c_str(), 0777), 0);
    ASSERT_EQ(chmod(file.c_str(), geteuid() == 0 ? 0644 : 0444), 0);
    std::string text;
    {
        AsAnotherUser user;
        EXPECT_EQ(settings_->SaveSettings(file.c_str()), -1);
        EXPECT_EQ(Last(text), kBaseMgrSettingsNoPermission);
    }
    EXPECT_EQ(text, "settings file " + file + ": permission denied: it may not be written");
}

// Injected allocation failures reach the common element library on ELF
// systems only: each allocation of a load and of a save fails in turn.
TEST_F(LastFailure, OutOfMemoryInALoadOrASave) {
    const std::string file = folder_.File("client.ini");
    WriteBytes(file, "[BaseMgrSetting]\r\nSIPLocalPort=5070\r\n");
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "load");
        int failedRuns = 0;
        for (std::size_t n = 0;; ++n) {
            int result = 0;
            {
                testing_support::AllocationFailureGuard failOne(n);
                result = save ? settings_->SaveSettings(file.c_str()) : settings_->LoadSettings(file.c_str());
            }
            if (testing_support::FailedAllocations() == 0) break;
            if (result == 0) continue;  // an allocation whose loss is absorbed (a trace line's)
            ++failedRuns;
            std::string text;
            EXPECT_EQ(Last(text), kBaseMgrSettingsOutOfMemory) << n;
            EXPECT_EQ(text, "settings file " + file + ": out of memory") << n;
        }
        EXPECT_GT(failedRuns, 0);
    }
}

#else

// Windows: a file with the read-only attribute is not replaced, for want of
// permission (the POSIX side is NoPermissionToWriteTheFile).
TEST_F(LastFailure, NoPermissionToWriteAReadOnlyFile) {
    const std::string file = folder_.File("client.ini");
    WriteBytes(file, "[BaseMgrSetting]\r\n");
    ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(settings_->SaveSettings(file.c_str()), -1);
    std::string text;
    EXPECT_EQ(Last(text), kBaseMgrSettingsNoPermission);
    EXPECT_EQ(text, "settings file " + file + ": permission denied: it may not be written");
    EXPECT_EQ(ReadBytes(file), "[BaseMgrSetting]\r\n");
    ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL));  // so that the folder can go
}

#endif

}  // namespace
