// SPDX-License-Identifier: MIT
// A host program linked with its own copy of the component loader
// (HostOwnLoader.cpp): the program's libraries come first in the ELF symbol
// scope, yet the component's loader finds its own folder and entries.
#include <gtest/gtest.h>

#include "HostOwnLoader.h"
#include "LoadedComponent.h"

extern "C" int host_loader_calls();

namespace {

TEST(HostOwnLoaderLinked, IsNeverCalledByTheComponent) {
    ASSERT_EQ(host_loader_calls(), 0) << "the host's library is linked in";
    LoadedComponent component;
    ASSERT_TRUE(component.Loaded());
    IBaseMgrService* service = component.Get();
    ASSERT_NE(service, nullptr);
    ExpectTheComponentsOwnLoader(service, &host_loader_calls);
    service->Release();
}

}  // namespace
