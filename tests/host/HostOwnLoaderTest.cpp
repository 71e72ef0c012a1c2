// SPDX-License-Identifier: MIT
// A host with its own copy of the component loader, exporting the loader's
// GetZorlixService and the message pump's CreateMsgPumpService, loaded
// globally before or after the component (HostOwnLoader.cpp). On ELF the
// process has one symbol scope, in which the host's names come first;
// Windows binds each reference within its own DLL.
#include <gtest/gtest.h>

#include "HostOwnLoader.h"
#include "LoadGlobally.h"
#include "LoadedComponent.h"

namespace {

TEST(HostOwnLoader, LoadedGloballyBeforeTheComponentIsNeverCalled) {
    ASSERT_NE(LoadGlobally(HOST_OWN_LOADER), nullptr);
    LoadedComponent component;
    ASSERT_TRUE(component.Loaded());
    IBaseMgrService* service = component.Get();
    ASSERT_NE(service, nullptr);
    ExpectTheComponentsOwnLoader(service, HostLoaderCalls());
    service->Release();
}

// After the component, before its first StartUA: the component loader is
// loaded only then, into a scope that already holds the host's names.
TEST(HostOwnLoader, LoadedGloballyAfterTheComponentIsNeverCalled) {
    LoadedComponent component;
    ASSERT_TRUE(component.Loaded());
    IBaseMgrService* service = component.Get();
    ASSERT_NE(service, nullptr);
    ASSERT_NE(LoadGlobally(HOST_OWN_LOADER), nullptr);
    ExpectTheComponentsOwnLoader(service, HostLoaderCalls());
    service->Release();
}

}  // namespace
