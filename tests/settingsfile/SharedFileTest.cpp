// SPDX-License-Identifier: MIT
// Several processes at one settings file: writers that never undo each
// other's changes, loads that see one version, a lock held past the wait.
// Needs fork, so it is built on POSIX only.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BaseMgrSettingsImpl.h"
#include "IniDocument.h"
#include "SettingFile.h"
#include "FileBytes.h"
#include "TemporaryFolder.h"
#include "os/FileLock.h"

namespace {

// A child process running body, released by Start() so that all begin together.
class Child {
public:
    explicit Child(const std::function<int()>& body) {
        int gate[2];
        if (pipe(gate) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(gate[1]);
            char byte = 0;
            if (read(gate[0], &byte, 1) < 0) _exit(90);
            _exit(body());
        }
        close(gate[0]);
        gate_ = gate[1];
    }
    ~Child() {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            Wait();
        }
        if (gate_ >= 0) close(gate_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return pid_ > 0; }
    void Start() {
        close(gate_);
        gate_ = -1;
    }
    void Kill() { kill(pid_, SIGKILL); }
    // The exit code; 128 + n for signal n.
    int Wait() {
        if (status_ >= 0) return status_;
        int status = 0;
        if (waitpid(pid_, &status, 0) != pid_) return status_ = 255;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
    }

private:
    pid_t pid_ = -1;
    int gate_ = -1;
    int status_ = -1;
};

// Cooperating writers pause between saves as programs do; without the pause
// a writer that takes the lock again at once could keep the others out.
void PauseBetweenSaves(int round) { std::this_thread::sleep_for(std::chrono::microseconds(500 + (round % 7) * 300)); }

std::string ValueIn(const std::string& path, const char* section, const char* key) {
    std::string value = "<missing>";
    IniDocument(ReadBytes(path)).Find(section, key, value);
    return value;
}

class SharedFileTest : public ::testing::Test {
protected:
    void TearDown() override { CBaseMgrSettingsImpl::destroy(); }

    TemporaryFolder folder;
    std::string path = folder.File("client.ini");
};

TEST_F(SharedFileTest, WritersInOtherProcessesNeverUndoEachOthersChanges) {
    constexpr int kRounds = 200;
    WriteBytes(path, "; shared by the client's components\r\n[Video]\r\nCodec=H264\r\n");
    // Returns the number of the round that failed, plus one, or 0.
    auto facilityWriter = [this](const char* section, const char* key) {
        return [this, section, key] {
            CSettingFileImpl* file = CSettingFileImpl::instance();
            if (file == nullptr || !file->SetFileName(path)) return 100;
            for (int round = 0; round < kRounds; ++round) {
                if (!file->SetValue(section, key, round)) return 1 + round % 99;
                PauseBetweenSaves(round);
            }
            return 0;
        };
    };
    auto componentWriter = [this] {
        CBaseMgrSettingsImpl* settings = CBaseMgrSettingsImpl::instance();
        if (settings == nullptr) return 100;
        for (int round = 0; round < kRounds; ++round) {
            settings->SetSIPLocalPort(6000 + round);
            if (settings->SaveSettings(path.c_str()) != 0) return 1 + round % 99;
            PauseBetweenSaves(round);
        }
        return 0;
    };
    // Another key of the same section, another section, and the component.
    Child sameSection(facilityWriter("Video", "Bitrate"));
    Child otherSection(facilityWriter("Audio", "Gain"));
    Child component(componentWriter);
    ASSERT_TRUE(sameSection.Started() && otherSection.Started() && component.Started());
    sameSection.Start();
    otherSection.Start();
    component.Start();
    EXPECT_EQ(sameSection.Wait(), 0);
    EXPECT_EQ(otherSection.Wait(), 0);
    EXPECT_EQ(component.Wait(), 0);

    const std::string last = std::to_string(kRounds - 1);
    EXPECT_EQ(ValueIn(path, "Video", "Codec"), "H264");
    EXPECT_EQ(ValueIn(path, "Video", "Bitrate"), last);
    EXPECT_EQ(ValueIn(path, "Audio", "Gain"), last);
    EXPECT_EQ(ValueIn(path, "BaseMgrSetting", "SIPLocalPort"), std::to_string(6000 + kRounds - 1));
    EXPECT_EQ(ValueIn(path, "BaseMgrSetting", "EnableIPv6"), "0");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"client.ini"});
}

// What one load applied, language included.
struct Applied {
    int language, sipPort, rtpPortBase, encrypt, ipv6;
    bool operator==(const Applied& other) const {
        return language == other.language && sipPort == other.sipPort && rtpPortBase == other.rtpPortBase &&
               encrypt == other.encrypt && ipv6 == other.ipv6;
    }
};

TEST_F(SharedFileTest, ALoadAppliesFiveValuesOfOneVersion) {
    const Applied first{1, 5060, 10500, 0, 0};
    const Applied second{0, 5070, 20000, 0, 1};
    // Saves the two sets by turns; a fresh settings object for the first,
    // since a language once Chinese stays Chinese in one object.
    Child saver([&] {
        for (int round = 0;; ++round) {
            CBaseMgrSettingsImpl::destroy();
            CBaseMgrSettingsImpl* settings = CBaseMgrSettingsImpl::instance();
            if (settings == nullptr) return 100;
            const Applied& set = round % 2 == 0 ? first : second;
            settings->SetLanguage(set.language);
            settings->SetSIPLocalPort(set.sipPort);
            settings->SetRTPLocalPortBase(set.rtpPortBase);
            settings->SetEnableIPv6(set.ipv6);
            if (settings->SaveSettings(path.c_str()) != 0) return 1;
        }
    });
    ASSERT_TRUE(saver.Started());
    saver.Start();
    int loads = 0;
    int seen[2] = {0, 0};
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end || seen[0] == 0 || seen[1] == 0) {
        ASSERT_LT(loads, 1000000) << "the saver made no progress";
        // A fresh object each time, as a new run of the client would load.
        CBaseMgrSettingsImpl::destroy();
        CBaseMgrSettingsImpl* settings = CBaseMgrSettingsImpl::instance();
        ASSERT_NE(settings, nullptr);
        settings->SetSIPLocalPort(1);
        settings->SetRTPLocalPortBase(1);
        ASSERT_EQ(settings->LoadSettings(path.c_str()), 0);
        const Applied got{settings->GetLanguage(), settings->GetSIPLocalPort(), settings->GetRTPLocalPortBase(),
                          settings->GetEnableEncrypt(), settings->GetEnableIPv6()};
        ++loads;
        if (got.sipPort == 1) continue;  // before the first save
        if (got == first) {
            ++seen[0];
        } else if (got == second) {
            ++seen[1];
        } else {
            ADD_FAILURE() << "load " << loads << " mixed two versions: language " << got.language << ", ports "
                          << got.sipPort << " and " << got.rtpPortBase << ", IPv6 " << got.ipv6;
            break;
        }
    }
    saver.Kill();
    EXPECT_EQ(saver.Wait(), 128 + SIGKILL) << "the saver stopped by itself";
    RecordProperty("loads", loads);
}

TEST_F(SharedFileTest, ALockHeldByAnotherProcessPastTheWaitFailsTheSave) {
    const std::string before = "[BaseMgrSetting]\r\nSIPLocalPort=5999\r\n";
    WriteBytes(path, before);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    Child holder([&] {
        os::FileLock lock;
        if (lock.Acquire(path + ".lock", 0) != os::FileLock::Result::kAcquired) return 1;
        if (write(ready[1], "l", 1) != 1) return 2;
        pause();
        return 0;
    });
    ASSERT_TRUE(holder.Started());
    holder.Start();
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(ready[1]);

    CBaseMgrSettingsImpl* settings = CBaseMgrSettingsImpl::instance();
    ASSERT_NE(settings, nullptr);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(settings->SaveSettings(path.c_str()), -1);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
    EXPECT_EQ(ReadBytes(path), before);

    // A holder that dies lets go of the lock; its lock file is taken over.
    holder.Kill();
    holder.Wait();
    EXPECT_EQ(settings->SaveSettings(path.c_str()), 0);
    EXPECT_EQ(ValueIn(path, "BaseMgrSetting", "SIPLocalPort"), "5060");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"client.ini"});
}

}  // namespace
