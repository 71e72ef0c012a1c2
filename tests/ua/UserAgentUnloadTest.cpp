// SPDX-License-Identifier: MIT
// Unloading the component while its user agent runs. On Windows the unload
// runs inside DllMain, under the loader lock: the stack and the pump must stop
// their threads there without waiting for them to end, or this hangs.
#include <gtest/gtest.h>

#include "ComponentFolder.h"
#include "IBaseMgrSettings.h"
#include "SipPeer.h"

namespace {

TEST(UserAgentUnload, UnloadWhileStartedStopsTheUserAgent) {
    ComponentFolder folder;
    ASSERT_TRUE(folder.Add(kComponentLibraries));
    ASSERT_TRUE(folder.Add({"ZorlixServiceEntry.dll", "MsgPumpService.dll"}));
    LoadedComponent component(folder.PathOf("BaseMgrService.dll"));
    IBaseMgrService* service = component.Get();
    ASSERT_NE(service, nullptr);
    service->GetSettings()->SetSIPLocalPort(RecentlyFreePort());
    ASSERT_EQ(service->StartUA(), 0);
    const int port = folder.StackSipPort();
    ASSERT_GT(port, 0);

    component.Unload();  // the reference is still held
    EXPECT_EQ(folder.StackSipPort(), -1);
    EXPECT_TRUE(UdpPortIsFree(port));
}

}  // namespace
