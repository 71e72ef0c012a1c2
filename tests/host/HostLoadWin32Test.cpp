// SPDX-License-Identifier: MIT
// Windows: a host that loads the component by a relative name and then
// changes its current directory. The loader records the module's full path
// when it loads it, so the siblings still come from the component's folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "FreePort.h"
#include "IBaseMgrService.h"
#include "IBaseMgrSettings.h"
#include "PlantedDecoy.h"
#include "TemporaryFolder.h"
#include "TestProgramFolder.h"

namespace {

namespace fs = std::filesystem;

TEST(HostLoadWin32, RelativeLoadThenChangeOfFolderLoadsTheRealSiblings) {
    const TemporaryFolder planted("basemgr-relative");
    ASSERT_TRUE(PlantDecoys(planted.Path(), {"ZorlixServiceEntry.dll", "MsgPumpService.dll"}));
    const fs::path before = fs::current_path();
    fs::current_path(TestProgramFolder());
    HMODULE component = LoadLibraryA(".\\BaseMgrService.dll");
    ASSERT_NE(component, nullptr) << GetLastError();
    auto get =
        reinterpret_cast<GetBaseMgrServiceFn>(reinterpret_cast<void*>(GetProcAddress(component, "GetBaseMgrService")));
    ASSERT_NE(get, nullptr);
    IBaseMgrService* service = get();
    ASSERT_NE(service, nullptr);

    ASSERT_EQ(service->GetSettings()->SetSIPLocalPort(RecentlyFreePort()), 0);
    fs::current_path(planted.Path());
    EXPECT_EQ(service->StartUA(), 0);
    EXPECT_FALSE(DecoyRanIn(planted.Path())) << "a sibling was loaded from the new current directory";
    service->StopUA();
    service->Release();
    fs::current_path(before);
    FreeLibrary(component);
}

}  // namespace
