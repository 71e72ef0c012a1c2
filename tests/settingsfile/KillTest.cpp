// SPDX-License-Identifier: MIT
// A process killed at random moments while it saves, again and again, never
// leaves a torn file, nor one that holds the keys of two saves. Needs fork and SIGKILL, so it is built on POSIX only.
#include <gtest/gtest.h>

#include <algorithm>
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

// The shared part: some kilobytes, so that a write is more than one small
// step; the flushes to disk make most of a save's time, so kills land in the
// middle of writes as well as between them. (Small enough that a save parses
// it quickly under the sanitizers too.)
std::string OtherContent() {
    std::string text = "; shared with the rest of the client\r\n[Other]\r\n";
    for (int i = 0; i < 200; ++i) text += "Key" + std::to_string(i) + "=a value that others keep here\r\n";
    return text + "\r\n";
}

std::string Render(const std::string& other, const std::string (&values)[5]) {
    std::string text = other + "[BaseMgrSetting]\r\n";
    for (int k = 0; k < 5; ++k) text += std::string(kKeys[k]) + "=" + values[k] + "\r\n";
    return text;
}

// Saves two sets of values by turns. Reports with one byte on the pipe that
// it is about to save ('r'), then each finished save ('s'). The first set comes from a fresh settings object: a
// language once Chinese stays Chinese in one object. Encryption is never
// enabled, so its key holds 0 in both.
[[noreturn]] void SaveForever(const std::string& path, int report) {
    if (write(report, "r", 1) != 1) _exit(4);
    for (int i = 0;; ++i) {
        CBaseMgrSettingsImpl::destroy();
        CBaseMgrSettingsImpl* settings = CBaseMgrSettingsImpl::instance();
        if (settings == nullptr) _exit(2);
        if (i % 2 == 0) settings->SetLanguage(0);
        settings->SetSIPLocalPort(i % 2 == 0 ? 5070 : 5060);
        settings->SetRTPLocalPortBase(i % 2 == 0 ? 20000 : 10500);
        settings->SetEnableIPv6(i % 2 == 0 ? 1 : 0);
        if (settings->SaveSettings(path.c_str()) != 0) _exit(3);
        if (write(report, "s", 1) != 1) _exit(4);
    }
}

// Waits for the next report; false when none came in a long while.
bool AwaitReport(int report, char expected) {
    pollfd ready{report, POLLIN, 0};
    char byte = 0;
    return poll(&ready, 1, 30000) == 1 && read(report, &byte, 1) == 1 && byte == expected;
}

TEST(SettingFileKill, FileSurvivesAKillAtAnyMomentOfASave) {
    TemporaryFolder folder;
    const std::string path = folder.File("client.ini");
    const std::string other = OtherContent();
    const std::string first[5] = {"english", "5060", "10500", "0", "0"};
    const std::string second[5] = {"chinese", "5070", "20000", "0", "1"};
    WriteBytes(path, Render(other, first));

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::chrono::microseconds firstSave{0};
    int roundsWithASave = 0;
    for (int round = 0; round < 100; ++round) {
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(report[0]);
            SaveForever(path, report[1]);
        }
        close(report[1]);
        ASSERT_TRUE(AwaitReport(report[0], 'r')) << "the saving process did not start";
        if (round == 0) {
            // A process's first save timed on this machine as it is loaded
            // now (it takes longer than the ones after it).
            const auto started = std::chrono::steady_clock::now();
            ASSERT_TRUE(AwaitReport(report[0], 's')) << "the saving process made no progress";
            firstSave =
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
        } else {
            // Anywhere in the first save and a half of the process, most
            // often in the middle of a write or a flush.
            std::uniform_int_distribution<long long> pause(0, 3 * firstSave.count() / 2);
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        }
        kill(child, SIGKILL);
        pollfd finished{report[0], POLLIN, 0};
        if (poll(&finished, 1, 0) == 1) ++roundsWithASave;
        close(report[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process stopped by itself, status " << status;

        // The file holds one whole set of values, and every other byte is as it was.
        const std::string bytes = ReadBytes(path);
        const IniDocument document(bytes);
        std::string found[5];
        for (int k = 0; k < 5; ++k) {
            ASSERT_TRUE(document.Find("BaseMgrSetting", kKeys[k], found[k])) << kKeys[k] << " in round " << round;
        }
        EXPECT_TRUE(found[0] == "english" || found[0] == "chinese") << found[0];
        EXPECT_TRUE(found[1] == "5060" || found[1] == "5070") << found[1];
        EXPECT_TRUE(found[2] == "10500" || found[2] == "20000") << found[2];
        EXPECT_EQ(found[3], "0");
        EXPECT_TRUE(found[4] == "0" || found[4] == "1") << found[4];
        ASSERT_EQ(bytes, Render(other, found)) << "round " << round;
        const bool whole = std::equal(found, found + 5, first) || std::equal(found, found + 5, second);
        ASSERT_TRUE(whole) << "round " << round << " found the keys of one save half written: " << found[0] << " "
                           << found[1] << " " << found[2] << " " << found[4];
    }
    // Kills that came after a finished save, and before any: both kinds happen.
    EXPECT_GT(roundsWithASave, 0);
    EXPECT_LT(roundsWithASave, 100);
    RecordProperty("first_save_us", static_cast<int>(firstSave.count()));
    RecordProperty("rounds_with_a_finished_save", roundsWithASave);
}

}  // namespace
