// Unloading the component while its user agent runs. Not built for Windows:
// there the unload runs inside DllMain, where waiting for the stack's and the
// pump's threads to end would deadlock on the loader lock.
#include <gtest/gtest.h>

#include "ComponentFolder.h"
#include "IBaseMgrSettings.h"
#include "SipPeer.h"
#include "SipStack.h"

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
    const int port = sipx_get_sip_port();
    ASSERT_GT(port, 0);

    component.Unload();  // the reference is still held
    EXPECT_EQ(sipx_get_sip_port(), -1);
    EXPECT_TRUE(UdpPortIsFree(port));
}

}  // namespace
