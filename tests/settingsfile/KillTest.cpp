// A process killed at random moments while it saves, again and again, never
// leaves a torn file. Needs fork and SIGKILL, so it is built on POSIX only.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BaseMgrSettingsImpl.h"
#include "IniDocument.h"
#include "FileBytes.h"
#include "TemporaryFolder.h"

namespace {

const char* const kKeys[] = {"Language", "SIPLocalPort", "RTPLocalPortBase", "EnableEncrypt", "EnableIPv6"};

// The shared part: large enough that writing it takes a while, so kills
// land in the middle of writes as well as between them.
std::string OtherContent() {
    std::string text = "; shared with the rest of the client\r\n[Other]\r\n";
    for (int i = 0; i < 2000; ++i) text += "Key" + std::to_string(i) + "=a value that others keep here\r\n";
    return text + "\r\n";
}

std::string Render(const std::string& other, const std::string (&values)[5]) {
    std::string text = other + "[BaseMgrSetting]\r\n";
    for (int k = 0; k < 5; ++k) text += std::string(kKeys[k]) + "=" + values[k] + "\r\n";
    return text;
}

// Reports each finished save with one byte on the pipe.
[[noreturn]] void SaveForever(const std::string& path, int report) {
    CBaseMgrSettingsImpl* settings = CBaseMgrSettingsImpl::instance();
    if (settings == nullptr) _exit(2);
    for (int i = 0;; ++i) {
        settings->SetSIPLocalPort(i % 2 == 0 ? 5070 : 5060);
        settings->SetRTPLocalPortBase(i % 2 == 0 ? 20000 : 10500);
        settings->SetEnableIPv6(i % 2 == 0 ? 1 : 0);
        if (settings->SaveSettings(path.c_str()) != 0) _exit(3);
        if (write(report, "s", 1) != 1) _exit(4);
    }
}

// Waits for the next finished save; false when none came in a long while.
bool AwaitSave(int report) {
    pollfd ready{report, POLLIN, 0};
    char byte = 0;
    return poll(&ready, 1, 30000) == 1 && read(report, &byte, 1) == 1;
}

TEST(SettingFileKill, FileSurvivesAKillAtAnyMomentOfASave) {
    TemporaryFolder folder;
    const std::string path = folder.File("client.ini");
    const std::string other = OtherContent();
    const std::string initial[5] = {"english", "5060", "10500", "0", "0"};
    WriteBytes(path, Render(other, initial));

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    int mixedRounds = 0;
    for (int round = 0; round < 40; ++round) {
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(report[0]);
            SaveForever(path, report[1]);
        }
        close(report[1]);
        // The kill lands anywhere within about two saves, timed on this
        // machine as it is loaded now.
        const bool saving = AwaitSave(report[0]);
        const auto started = std::chrono::steady_clock::now();
        const bool savedAgain = saving && AwaitSave(report[0]);
        const auto oneSave = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - started);
        std::uniform_int_distribution<long long> pause(0, 2 * oneSave.count());
        if (savedAgain) std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        kill(child, SIGKILL);
        close(report[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(savedAgain) << "the saving process made no progress";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process stopped by itself, status " << status;

        // Each key holds one of its two values, and every other byte is as it was.
        const std::string bytes = ReadBytes(path);
        const IniDocument document(bytes);
        std::string found[5];
        for (int k = 0; k < 5; ++k) {
            ASSERT_TRUE(document.Find("BaseMgrSetting", kKeys[k], found[k])) << kKeys[k] << " in round " << round;
        }
        EXPECT_EQ(found[0], "english");
        EXPECT_TRUE(found[1] == "5060" || found[1] == "5070") << found[1];
        EXPECT_TRUE(found[2] == "10500" || found[2] == "20000") << found[2];
        EXPECT_EQ(found[3], "0");
        EXPECT_TRUE(found[4] == "0" || found[4] == "1") << found[4];
        ASSERT_EQ(bytes, Render(other, found)) << "round " << round;
        if (!(found[1] == "5060" && found[2] == "10500" && found[4] == "0") &&
            !(found[1] == "5070" && found[2] == "20000" && found[4] == "1"))
            ++mixedRounds;
    }
    // For the record: kills that found the keys of one save half written.
    RecordProperty("rounds_between_keys", mixedRounds);
}

}  // namespace
