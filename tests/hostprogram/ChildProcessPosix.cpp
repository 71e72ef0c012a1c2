// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "ChildProcess.h"

// Starts a program with posix_spawn, its stdin on /dev/null and its output in two files, and polls
// for its end. The constructor leaves pid at -1 when the spawn fails, and the other methods test
// that before they touch a process. Wait reaps the child and then sets ended, which keeps Signal
// and the destructor away from a pid the system may have given to another process.
extern char** environ;

struct ChildProcess::State {
    pid_t pid = -1;
    bool ended = false;
};

namespace {

// The test's environment with the given entries replacing those of the same name.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& overrides) {
    std::vector<std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        // The name keeps its '=', so an override AB=2 does not replace A=1.
        const std::string name = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string& item : overrides) replaced = replaced || item.compare(0, name.size(), name) == 0;
        if (!replaced) merged.push_back(text);
    }
    merged.insert(merged.end(), overrides.begin(), overrides.end());
    return merged;
}

void SleepMs(long ms) {
    // The nanosecond part must stay below one second: 1500 ms becomes 1 s and 500000000 ns.
    timespec wait{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&wait, nullptr);
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment, const std::string& outputFolder)
    : state_(new State), outPath_(outputFolder + "/stdout.txt"), errPath_(outputFolder + "/stderr.txt") {
    std::vector<std::string> argvText{program};
    argvText.insert(argvText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers lead into argvText, which must not grow from here on and must outlive the
    // spawn; envText likewise.
    for (std::string& text : argvText) argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText = MergedEnvironment(environment);
    std::vector<char*> envp;
    for (std::string& text : envText) envp.push_back(text.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child starts with default signal handling and nothing blocked,
    // whatever the test runner set up for itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without these flags posix_spawn ignores the two signal sets given above.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // The error comes as the return value, and pid is then unspecified, hence the reset to -1.
    if (posix_spawn(&state_->pid, program.c_str(), &actions, &attributes, argv.data(), envp.data()) != 0)
        state_->pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    if (state_->pid > 0 && !state_->ended) {
        kill(state_->pid, SIGKILL);
        // SIGKILL cannot be caught, so this wait ends; it also keeps a zombie from staying behind.
        waitpid(state_->pid, nullptr, 0);
    }
    delete state_;
}

bool ChildProcess::Started() const { return state_->pid > 0; }

bool ChildProcess::Signal(int signalNumber) {
    return state_->pid > 0 && !state_->ended && kill(state_->pid, signalNumber) == 0;
}

ChildResult ChildProcess::Wait(int timeoutMs) {
    ChildResult result;
    if (state_->pid <= 0) return result;
    int status = 0;
    // The child is checked before the time, so even a timeout of 0 finds one that has already
    // ended. With 25 ms the checks fall at 0, 10, 20 and 30, and the last one kills.
    for (int waited = 0;; waited += 10) {
        if (waitpid(state_->pid, &status, WNOHANG) == state_->pid) break;
        if (waited >= timeoutMs) {
            result.timedOut = true;
            kill(state_->pid, SIGKILL);
            // Fills status for the code below: a killed child gives 128 + 9 = 137 along with
            // timedOut.
            waitpid(state_->pid, &status, 0);
            break;
        }
        SleepMs(10);
    }
    state_->ended = true;
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.exitCode = 128 + WTERMSIG(status);
    ReadOutput(result);
    return result;
}
