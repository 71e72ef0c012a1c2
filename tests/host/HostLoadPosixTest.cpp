// SPDX-License-Identifier: MIT
// Loading on Linux against a host's own choices: a relative name and a change
// of working folder, and a library of the host's own under a generic name.
// POSIX only: on Windows the loader records every module's full path when it
// loads it, and the stand-ins keep the originals' DLL names there.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <string>

#include "FreePort.h"
#include "HostOwnStack.h"
#include "IBaseMgrService.h"
#include "IBaseMgrSettings.h"
#include "LoadedComponent.h"
#include "PlantedDecoy.h"
#include "TemporaryFolder.h"
#include "TestProgramFolder.h"
#include "WorkingFolder.h"
#include "os/Module.h"

namespace {

// The component loaded as "./libBaseMgrService.so" from its own folder; then
// the host moves to a folder holding decoys of the two libraries StartUA
// loads at run time. They are loaded from the component's folder all the same.
TEST(HostLoadPosix, RelativeLoadThenChangeOfFolderLoadsTheRealSiblings) {
    const TemporaryFolder planted("basemgr-relative");
    ASSERT_TRUE(PlantDecoys(planted.Path(), {os::PlatformLibraryName("ZorlixServiceEntry.dll"),
                                             os::PlatformLibraryName("MsgPumpService.dll")}));
    WorkingFolder working(TestProgramFolder());
    LoadedComponent component("./" + os::PlatformLibraryName("BaseMgrService.dll"));
    ASSERT_TRUE(component.Loaded()) << dlerror();
    IBaseMgrService* service = component.Get();
    ASSERT_NE(service, nullptr);

    working.MoveTo(planted.Path());
    ASSERT_EQ(service->GetSettings()->SetSIPLocalPort(RecentlyFreePort()), 0);
    EXPECT_EQ(service->StartUA(), 0);
    EXPECT_FALSE(DecoyRanIn(planted.Path())) << "a sibling was loaded from the new working folder";
    service->StopUA();
    service->Release();
}

// A host that loaded a library of its own named libstack.so (a generic name)
// before the component: the component's imports must not resolve to it. The
// host's library comes first in the process (CTest runs each case alone).
TEST(HostLoadPosix, HostsOwnLibstackDoesNotStandInForTheComponentsImport) {
    void* hostsOwn = dlopen(HOST_OWN_LIBSTACK, RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(hostsOwn, nullptr) << dlerror();

    LoadedComponent component;
    ASSERT_TRUE(component.Loaded()) << dlerror();
    IBaseMgrService* service = component.Get();
    ASSERT_NE(service, nullptr);
    ASSERT_EQ(service->GetSettings()->SetSIPLocalPort(RecentlyFreePort()), 0);
    EXPECT_EQ(service->StartUA(), 0) << "the SIP stack is the component's own";
    service->StopUA();
    service->Release();
    component.Unload();
    dlclose(hostsOwn);
}

// The other way round: a host that loads the component with RTLD_GLOBAL and
// its own stack afterwards. The host's own calls of its stack's names,
// resolved through the process's scope, still reach the host's stack while
// the user agent runs: none of the component's libraries in that scope
// exports them.
TEST(HostLoadPosix, ComponentLoadedGloballyLeavesTheHostsLaterStackItsOwnNames) {
    const std::string path = TestProgramFolder() + os::PlatformLibraryName("BaseMgrService.dll");
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto get = reinterpret_cast<GetBaseMgrServiceFn>(dlsym(library, "GetBaseMgrService"));
    ASSERT_NE(get, nullptr);
    IBaseMgrService* service = get();
    ASSERT_NE(service, nullptr);
    ASSERT_EQ(service->GetSettings()->SetSIPLocalPort(RecentlyFreePort()), 0);
    ASSERT_EQ(service->StartUA(), 0);

    const HostOwnStack host(HOST_OWN_LIBSTACK);
    ASSERT_TRUE(host.Found()) << dlerror();
    EXPECT_EQ(host.Start(5060), 0) << "the host's start reached the component's stack, already started";
    EXPECT_EQ(host.Port(), 5060);
    EXPECT_EQ(host.Calls(), 1);
    host.Stop();
    EXPECT_EQ(host.Calls(), 2);
    EXPECT_GT(service->GetUAPort(), 0) << "the host's stop reached the component's stack";

    EXPECT_EQ(service->StopUA(), 0);
    service->Release();
    dlclose(library);
}

}  // namespace
