// SPDX-License-Identifier: MIT
// A host whose own SIP stack (same entry names as the component's stack, the
// originals' C++ class names) is loaded globally before the component: the
// component's calls reach its own libraries only. On ELF the process has one
// symbol scope; Windows binds each import to its own DLL.
#include <gtest/gtest.h>

#include "HostOwnStack.h"
#include "LoadGlobally.h"
#include "LoadedComponent.h"

namespace {

TEST(HostOwnStack, LoadedGloballyBeforeTheComponentIsNeverCalled) {
    ASSERT_NE(LoadGlobally(HOST_OWN_LIBSTACK), nullptr);
    const HostOwnStack host(HOST_OWN_LIBSTACK);
    LoadedComponent component;
    ASSERT_TRUE(component.Loaded());
    IBaseMgrService* service = component.Get();
    ASSERT_NE(service, nullptr);
    const int before = host.Calls();
    ExpectTheUserAgentRunsOnItsOwnStack(service, host);
    service->Release();
    component.Unload();
    EXPECT_EQ(host.Calls() - before, 4) << "only the host's own two starts and two stops";
}

}  // namespace
