// SPDX-License-Identifier: MIT
// A host that starts another program while the user agent runs: the program
// inherits no descriptor of the component or its libraries, so it neither
// keeps the SIP port after StopUA nor receives its datagrams.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "IBaseMgrSettings.h"
#include "LoadedComponent.h"
#include "os/BoundSocket.h"

extern char** environ;

namespace {

// What each descriptor of a process refers to ("socket:[123]", a path...).
std::set<std::string> DescriptorTargets(const std::string& process) {
    std::set<std::string> targets;
    const std::string folder = "/proc/" + process + "/fd/";
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) return targets;
    while (const dirent* entry = readdir(listing)) {
        char target[4096];
        const ssize_t length = readlink((folder + entry->d_name).c_str(), target, sizeof(target) - 1);
        if (length > 0) targets.insert(std::string(target, static_cast<std::size_t>(length)));
    }
    closedir(listing);
    return targets;
}

// A child that runs until killed, started as a host starts one (posix_spawn,
// every inheritable descriptor inherited); it has replaced its image once its
// program shows in /proc.
class SleepingChild {
public:
    SleepingChild() {
        char program[] = "/bin/sleep";
        char seconds[] = "60";
        char* arguments[] = {program, seconds, nullptr};
        if (posix_spawn(&pid_, program, nullptr, nullptr, arguments, environ) != 0) pid_ = -1;
    }
    ~SleepingChild() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    bool Running() const { return pid_ > 0; }
    std::string Id() const { return std::to_string(pid_); }
    bool WaitForItsProgram() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            char target[4096];
            const ssize_t length = readlink(("/proc/" + Id() + "/exe").c_str(), target, sizeof(target) - 1);
            if (length > 0 && std::string(target, static_cast<std::size_t>(length)).find("sleep") != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    pid_t pid_ = -1;
};

TEST(ChildInheritsNothing, AChildStartedWhileTheUserAgentRunsHoldsNoneOfItsDescriptors) {
    LoadedComponent component;
    IBaseMgrService* service = component.Get();
    ASSERT_NE(service, nullptr);
    int base = -1;
    {
        os::BoundSocket probe;
        ASSERT_TRUE(probe.Bind(os::Transport::kUdp, 0));
        base = probe.LocalPort();
    }
    ASSERT_EQ(service->GetSettings()->SetSIPLocalPort(base), 0);
    const std::set<std::string> before = DescriptorTargets("self");

    ASSERT_EQ(service->StartUA(), 0);
    const int port = service->GetUAPort();
    std::set<std::string> ours;
    for (const std::string& target : DescriptorTargets("self"))
        if (before.count(target) == 0) ours.insert(target);
    EXPECT_FALSE(ours.empty()) << "the user agent holds a socket";

    SleepingChild child;
    ASSERT_TRUE(child.Running());
    ASSERT_TRUE(child.WaitForItsProgram());
    for (const std::string& target : DescriptorTargets(child.Id()))
        EXPECT_EQ(ours.count(target), 0u) << "the child inherited " << target;

    ASSERT_EQ(service->StopUA(), 0);
    ASSERT_EQ(service->StartUA(), 0);
    EXPECT_EQ(service->GetUAPort(), port) << "the child kept the SIP port";
    EXPECT_EQ(service->StopUA(), 0);
    service->Release();
}

}  // namespace
