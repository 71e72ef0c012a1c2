// SPDX-License-Identifier: MIT
// What only POSIX has: signals sent to another process, the program found
// through PATH, the XDG rule for the configuration folder, FIFOs, folder
// modes and the umask.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <thread>

#include "ForgingNames.h"
#include "HostProgramFixture.h"
#include "PlantedDecoy.h"

namespace fs = std::filesystem;

namespace {

struct SignalCase {
    int number;
    const char* name;
};
void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class StopSignalTest : public HostProgramTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(StopSignalTest, InTheMiddleOfTheRunEndsItCleanly) {
    auto child = Start({"--seconds", "60", "--interval", "100", "--settings", SettingsFile()});
    ASSERT_TRUE(child->Started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Contains(child->OutputSoFar(), "run: for 60 s") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(Contains(child->OutputSoFar(), "run: for 60 s")) << child->OutputSoFar();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_TRUE(child->Signal(GetParam().number));
    const ChildResult result = child->Wait(30000);

    ASSERT_FALSE(result.timedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(20)) << "long before the 60 s";
    EXPECT_TRUE(InOrder(result.out, {"run: for 60 s", std::string("run: ended early by ") + GetParam().name + " after ",
                                     "user agent: ", "service: released"}));
    if (Contains(result.out, "timer: timer 1 started")) {
        EXPECT_TRUE(InOrder(result.out, {"run: ended early by ", "timer: stopped and removed"}));
    }
    // Ended by its own hand, not by the signal.
    ExpectRunEndedAndSaved(result, SettingsFile());
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest,
                         ::testing::Values(SignalCase{SIGINT, "SIGINT"}, SignalCase{SIGTERM, "SIGTERM"}),
                         [](const ::testing::TestParamInfo<SignalCase>& caseInfo) {
                             return std::string(caseInfo.param.name);
                         });

TEST_F(HostProgramTest, ProgramFoundThroughPathFindsItsComponent) {
    // A shell started in another folder, as a user types the bare name.
    const ChildResult result =
        RunChild("/bin/sh", {"-c", "cd / && exec basemgr-host --show --settings '" + SettingsFile() + "'"},
                 {"PATH=" + BinFolder() + ":/usr/bin:/bin"}, Folder());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Contains(result.out, "library: loaded " + BinFolder())) << result.out;
}

// A host's own copy of the component loader (tests/host/HostOwnLoader.cpp)
// preloaded into the program: first in the ELF scope, ahead of the program
// itself. The component's loader still finds its own folder: the run starts
// the user agent, no entry of the host's library is called, and the decoys
// planted beside that library are never loaded (both would mark the working
// folder).
TEST_F(HostProgramTest, AHostsOwnLoaderPreloadedIsNeverCalled) {
    // The sanitizer's run time asks to come first, and the preloaded library comes before it.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions =
        std::string(asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
    const std::string command = "cd '" + Folder() + "' && HOST_LOADER_MARKS='" + Folder() + "' LD_PRELOAD='" +
                                HOST_OWN_LOADER + "' exec '" + ProgramPath() + "' --seconds 0 --settings '" +
                                SettingsFile() + "' --set " + FreeSipPortSetting();
    const ChildResult result = RunChild("/bin/sh", {"-c", command}, {"ASAN_OPTIONS=" + asanOptions}, Folder());
    EXPECT_TRUE(fs::exists(fs::path(Folder()) / "host-loader-loaded")) << "the host's library was not preloaded";
    EXPECT_TRUE(Contains(result.out, "user agent: started on SIP port")) << result.out << result.err;
    EXPECT_FALSE(fs::exists(fs::path(Folder()) / "host-loader-called")) << "an entry of the host's library was called";
    EXPECT_FALSE(DecoyRanIn(Folder())) << "a library planted beside the host's was loaded";
    ExpectRunEndedAndSaved(result, SettingsFile());
}

TEST_F(HostProgramTest, RelativeXdgConfigHomeIsIgnored) {
    const fs::path home = fs::path(Folder()) / "home";
    const ChildResult result = Run({"--show"}, {"XDG_CONFIG_HOME=relative/config", "HOME=" + home.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Contains(result.out, "no file at " + (home / ".config" / "basemgr" / "basemgr.ini").string()))
        << result.out;
}

// The default file named in --help comes from the environment: shown escaped.
TEST_F(HostProgramTest, HelpShowsTheDefaultFileEscaped) {
    const ChildResult result = Run({"--help"}, {"XDG_CONFIG_HOME=" + Folder() + "/a\x1b[2J\nb"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Contains(result.out, Folder() + "/a\\x1B[2J\\nb/basemgr/basemgr.ini")) << result.out;
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
}

// A FIFO named as the settings file: refused at once, never opened (an open
// for reading would wait for a writer for ever).
TEST_F(HostProgramTest, FifoAsSettingsFileIsRefusedWithoutWaiting) {
    const std::string fifo = (fs::path(Folder()) / "basemgr.ini").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const char* show : {"--show", "--quiet"}) {
        const ChildResult result =
            RunChild(ProgramPath(), {"--settings", fifo, "--seconds", "0", show}, {}, Folder(), 20000);
        ASSERT_FALSE(result.timedOut) << "waited on the FIFO (" << show << ")";
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_TRUE(Contains(result.err, "is not a regular file")) << result.err;
        EXPECT_EQ(result.out, "") << "nothing loaded, nothing started";
    }
}

// A pipe given as the settings file the way a shell's process substitution
// gives one, /dev/fd/63: its link's text ("pipe:[...]") names no file, but the
// kernel opens the pipe through it, and so is it judged: no regular file, not
// a missing one whose defaults would be used (and later saved).
TEST_F(HostProgramTest, APipeFromTheShellIsNoRegularFileNotAMissingOne) {
    const ChildResult result = RunChild(
        "/bin/bash",
        {"-c", "exec '" + ProgramPath() + "' --show --settings <(printf '[BaseMgrSetting]\\nSIPLocalPort=5071\\n')"},
        {}, Folder(), 20000);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 1) << result.out;
    EXPECT_TRUE(Contains(result.err, "not a regular file")) << result.err;
    EXPECT_FALSE(Contains(result.out, "no file at")) << result.out;
    EXPECT_FALSE(Contains(result.out, "SIPLocalPort=")) << "settings shown";
}

// Another process gives the settings file's name to a FIFO and back, as fast
// as it can: each run sees a file or a FIFO and must never wait on the FIFO,
// whichever it opens.
TEST_F(HostProgramTest, NameSwappedWithAFifoNeverHangsTheChecks) {
    const std::string file = (fs::path(Folder()) / "basemgr.ini").string();
    const std::string fifo = (fs::path(Folder()) / "swapped-in").string();
    std::ofstream(file) << "[BaseMgrSetting]\nSIPLocalPort=5070\n";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
        while (!stop.load()) {
            if (renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
        }
    });
    int regular = 0;
    int refused = 0;
    for (int run = 0; run < 100; ++run) {
        const ChildResult result = RunChild(ProgramPath(), {"--settings", file, "--show"}, {}, Folder(), 20000);
        EXPECT_FALSE(result.timedOut) << "run " << run << " waited on the FIFO";
        if (result.timedOut) break;
        if (result.exitCode == 0) ++regular;
        // Refused by the program's check or, when the name changed after it, by the component's load.
        if (result.exitCode == 1 && Contains(result.err, "not a regular file")) ++refused;
    }
    stop = true;
    swapper.join();
    EXPECT_GT(swaps.load(), 100) << "the name was swapped all along";
    EXPECT_EQ(regular + refused, 100) << "each run either read the file or refused the FIFO";
    EXPECT_GT(refused, 0) << "the FIFO was met";
}

// Another user's link used as a folder in a sticky folder that everyone may
// write: the program's checks judge it as the component does, before
// anything is loaded, and the folder it leads to gets nothing.
TEST_F(HostProgramTest, AnotherUsersFolderLinkInASharedFolderIsRefusedBeforeAnythingStarts) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: the link is given to another user";
    constexpr uid_t kNobody = 65534;
    const fs::path shared = fs::path(Folder()) / "shared";
    const fs::path owned = fs::path(Folder()) / "private";
    fs::create_directory(shared);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    fs::create_directory(owned);
    ASSERT_EQ(chmod(owned.c_str(), 0700), 0);
    std::ofstream((owned / "basemgr.ini").string()) << "[BaseMgrSetting]\nSIPLocalPort=5070\n";
    const fs::path link = shared / "dir";
    ASSERT_EQ(symlink(owned.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), kNobody, kNobody), 0);
    for (const char* show : {"--show", "--quiet"}) {
        const ChildResult result =
            Run({"--settings", (link / "basemgr.ini").string(), "--set", "SIPLocalPort=5090", "--seconds", "0", show});
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_TRUE(Contains(result.err, "link owned by another user in a shared folder")) << result.err;
        EXPECT_EQ(result.out, "") << "nothing loaded, nothing started";
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(owned), fs::directory_iterator()), 1);
}

// Root writes whatever the modes say: as root the program runs as "nobody",
// for whom a mode 0555 folder is read-only as it is for its owner.
class ReadOnlyFolderTest : public HostProgramTest {
protected:
    void SetUp() override {
        HostProgramTest::SetUp();
        folder_ = fs::path(Folder()) / "read-only";
        file_ = (folder_ / "basemgr.ini").string();
        fs::create_directory(folder_);
        std::ofstream(file_) << "[BaseMgrSetting]\nSIPLocalPort=5070\n";
        // The file itself stays writable by anyone.
        fs::permissions(file_,
                        fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
        fs::permissions(Folder(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
        if (geteuid() == 0) {
            EXPECT_EQ(chown(folder_.c_str(), kNobody, kNobody), 0);
            EXPECT_EQ(chown(file_.c_str(), kNobody, kNobody), 0);
        }
    }
    void TearDown() override {
        fs::permissions(folder_, fs::perms::owner_all);
        HostProgramTest::TearDown();
    }
    void MakeFolderReadOnly() {
        fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    }
    std::unique_ptr<ChildProcess> StartAsUser(const std::vector<std::string>& arguments) {
        const std::string out = (fs::path(Folder()) / ("as-user" + std::to_string(++runs_))).string();
        fs::create_directory(out);
        const std::string program = geteuid() != 0 ? ProgramPath() : "/usr/bin/setpriv";
        std::vector<std::string> all = arguments;
        if (geteuid() == 0) {
            all = {"--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody), "--clear-groups", "--",
                   ProgramPath()};
            all.insert(all.end(), arguments.begin(), arguments.end());
        }
        return std::make_unique<ChildProcess>(program, all, std::vector<std::string>{}, out);
    }

    static constexpr uid_t kNobody = 65534;
    fs::path folder_;
    std::string file_;
    int runs_ = 0;
};

// A writable file in a folder that takes no new file: a save could make
// neither its lock nor its temporary file, so the run would lose the --set
// change at its end. It stops before anything starts.
TEST_F(ReadOnlyFolderTest, WritableFileIsRefusedBeforeAnythingStarts) {
    MakeFolderReadOnly();
    const ChildResult result =
        StartAsUser({"--settings", file_, "--set", "SIPLocalPort=5090", "--seconds", "0"})->Wait(60000);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 1) << result.out;
    EXPECT_TRUE(Contains(result.err, "cannot create files in " + folder_.string())) << result.err;
    EXPECT_EQ(result.out, "") << "nothing loaded, nothing started";
}

// The folder turns read-only while the run goes on: the failed save says why.
TEST_F(ReadOnlyFolderTest, SaveThatFailsAtTheEndSaysWhy) {
    auto child = StartAsUser({"--settings", file_, "--set", "SIPLocalPort=5090", "--seconds", "3"});
    ASSERT_TRUE(child->Started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Contains(child->OutputSoFar(), "run: for 3 s") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(Contains(child->OutputSoFar(), "run: for 3 s")) << child->OutputSoFar();
    MakeFolderReadOnly();
    const ChildResult result = child->Wait(60000);

    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 1) << result.out;
    EXPECT_TRUE(Contains(result.err, "settings not saved to " + file_)) << result.err;
    EXPECT_TRUE(Contains(result.err, "cannot create files in " + folder_.string())) << result.err;
}

// The folders made for the settings file are the user's alone, even under a
// umask that would leave them open to everyone.
TEST_F(HostProgramTest, SettingsFoldersItCreatesAreOwnerOnlyWhateverTheUmask) {
    const fs::path outer = fs::path(Folder()) / "new";
    const std::string nested = (outer / "deeper" / "basemgr.ini").string();
    const ChildResult result =
        RunChild("/bin/sh", {"-c", "umask 000 && exec '" + ProgramPath() + "' --seconds 0 --settings '" + nested + "'"},
                 {}, Folder());
    ExpectRunEndedAndSaved(result, nested);
    for (const fs::path& folder : {outer, outer / "deeper"}) {
        struct stat info {};
        ASSERT_EQ(stat(folder.c_str(), &info), 0) << folder;
        EXPECT_EQ(info.st_mode & 07777u, 0700u) << folder;
    }
}

// The program's lines as Python reads them (Linux: Python is the reader
// here): strict UTF-8, one line per event by splitlines(), every JSON line
// parsed and the name given back by the rule HOST-PROGRAM states.
TEST_F(HostProgramTest, PythonReadsOneLinePerEventAndTheNameBack) {
    const std::string python = BASEMGR_PYTHON3;
    if (python.empty()) GTEST_SKIP() << "no python3 was found when the build was configured";
    int run = 0;
    std::string command = "\"" + python + "\" \"" + BASEMGR_READ_OUTPUT_SCRIPT + "\"";
    auto keep = [&](const std::string& output, const std::string& hexName) {
        const std::string saved = Folder() + "/output-" + std::to_string(++run) + ".txt";
        std::ofstream(saved, std::ios::binary) << output;
        command += " \"" + saved + (hexName.empty() ? "" : ":" + hexName) + "\"";
    };
    for (const ForgingName& each : ForgingNames()) {
        const std::string file = Folder() + "/" + each.name + "/basemgr.ini";
        std::string hex;
        for (const char c : file) {
            char digits[4];
            std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
            hex += digits;
        }
        keep(Run({"--show", "--settings", file}).out, "");
        keep(Run({"--json", "--show", "--settings", file}).out, hex);
        keep(Run({"--library", Folder() + "/" + each.name + "/component", "--settings", SettingsFile()}).err, "");
    }
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
