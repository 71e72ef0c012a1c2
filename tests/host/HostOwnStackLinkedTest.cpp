// SPDX-License-Identifier: MIT
// A host program linked with its own SIP stack (same entry names as the
// component's stack, the originals' C++ class names): the program's
// libraries come first in the ELF symbol scope, yet the component's calls
// reach its own libraries only.
#include <gtest/gtest.h>

#include "HostOwnStack.h"
#include "LoadedComponent.h"

extern "C" int host_stack_depth();

namespace {

TEST(HostOwnStackLinked, IsNeverCalledByTheComponent) {
    ASSERT_EQ(host_stack_depth(), 0) << "the host's library is linked in";
    const HostOwnStack host(HOST_OWN_LIBSTACK);
    LoadedComponent component;
    ASSERT_TRUE(component.Loaded());
    IBaseMgrService* service = component.Get();
    ASSERT_NE(service, nullptr);
    ExpectTheUserAgentRunsOnItsOwnStack(service, host);
    service->Release();
}

}  // namespace
