// SPDX-License-Identifier: MIT
#include "HostOwnStack.h"

#include <gtest/gtest.h>

#include "FreePort.h"
#include "IBaseMgrSettings.h"
#include "os/BoundSocket.h"
#include "os/Sockets.h"

namespace {

// Any port number: the host's stack keeps it and binds nothing.
constexpr int kHostsPort = 5060;

}  // namespace

// The exports are found by plain C name and cast, so nothing checks these signatures against
// HostOwnLibstack.cpp; a change there must be made here too.
HostOwnStack::HostOwnStack(const std::string& path) : module_(os::LoadLibraryByPath(path.c_str())) {
    calls_ = reinterpret_cast<int (*)()>(os::FindExport(module_, "host_stack_calls"));
    port_ = reinterpret_cast<int (*)()>(os::FindExport(module_, "host_stack_port"));
    start_ = reinterpret_cast<int (*)(int)>(os::FindExport(module_, "host_stack_start"));
    stop_ = reinterpret_cast<void (*)()>(os::FindExport(module_, "host_stack_stop"));
}

// Must be true before Calls, Port, Start or Stop, which call through these pointers unchecked.
bool HostOwnStack::Found() const {
    return calls_ != nullptr && port_ != nullptr && start_ != nullptr && stop_ != nullptr;
}

void ExpectTheUserAgentRunsOnItsOwnStack(IBaseMgrService* service, const HostOwnStack& host) {
    ASSERT_TRUE(host.Found());
    ASSERT_EQ(os::SocketStartup(0x0202), 0);
    ASSERT_EQ(host.Start(kHostsPort), 0) << "the host's stack runs before the component's";
    // Read after Start, which itself counts one call through sipx_init; host_stack_calls adds
    // nothing, so the count must stay exactly here until host.Stop below.
    const int before = host.Calls();

    const int base = RecentlyFreePort();
    ASSERT_GT(base, 0);
    ASSERT_EQ(service->GetSettings()->SetSIPLocalPort(base), 0);
    ASSERT_EQ(service->StartUA(), 0);
    const int port = service->GetUAPort();
    // A port above base is accepted too, so the binds below try the reported port, not base.
    EXPECT_GE(port, base);
    os::BoundSocket second;
    EXPECT_FALSE(second.Bind(os::Transport::kUdp, port)) << "nothing holds the port GetUAPort gives";
    EXPECT_EQ(host.Calls(), before) << "a call of the component reached the host's library";

    EXPECT_EQ(service->StopUA(), 0);
    EXPECT_EQ(host.Calls(), before) << "StopUA reached the host's library";
    EXPECT_EQ(host.Port(), kHostsPort) << "the host's stack was stopped";
    EXPECT_TRUE(second.Bind(os::Transport::kUdp, port)) << "the port is free after StopUA";

    // Stop sets the host's port back to -1; otherwise sipx_init would return 1 and the Start on
    // 5061 would fail.
    host.Stop();
    EXPECT_EQ(host.Port(), -1);
    EXPECT_EQ(host.Start(kHostsPort + 1), 0) << "the host's stack starts again";
    host.Stop();
    os::SocketCleanup();
}
