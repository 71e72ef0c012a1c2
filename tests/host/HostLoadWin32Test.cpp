// SPDX-License-Identifier: MIT
// Windows: a host that loads the component by a relative name and then
// changes its current directory. The loader records the module's full path
// when it loads it, so the siblings still come from the component's folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "FreePort.h"
#include "IBaseMgrService.h"
#include "IBaseMgrSettings.h"
#include "PlantedDecoy.h"
#include "TemporaryFolder.h"
#include "TestProgramFolder.h"
#include "WorkingFolder.h"

namespace {

// The component's one export, from a module loaded by the host's own call.
GetBaseMgrServiceFn EntryOf(HMODULE component) {
    return reinterpret_cast<GetBaseMgrServiceFn>(
        reinterpret_cast<void*>(GetProcAddress(component, "GetBaseMgrService")));
}

TEST(HostLoadWin32, RelativeLoadThenChangeOfFolderLoadsTheRealSiblings) {
    const TemporaryFolder planted("basemgr-relative");
    ASSERT_TRUE(PlantDecoys(planted.Path(), {"ZorlixServiceEntry.dll", "MsgPumpService.dll"}));
    WorkingFolder working(TestProgramFolder());
    HMODULE component = LoadLibraryA(".\\BaseMgrService.dll");
    ASSERT_NE(component, nullptr) << GetLastError();
    const GetBaseMgrServiceFn get = EntryOf(component);
    ASSERT_NE(get, nullptr);
    IBaseMgrService* service = get();
    ASSERT_NE(service, nullptr);

    ASSERT_EQ(service->GetSettings()->SetSIPLocalPort(RecentlyFreePort()), 0);
    working.MoveTo(planted.Path());
    EXPECT_EQ(service->StartUA(), 0);
    EXPECT_FALSE(DecoyRanIn(planted.Path())) << "a sibling was loaded from the new current directory";
    service->StopUA();
    service->Release();
    FreeLibrary(component);
}

// The DLL's version resource, as Explorer and installers read it, says what
// GetVersion says: the fixed part's numbers and the version strings.
TEST(HostLoadWin32, GetVersionIsTheDllsVersionResource) {
    const std::string path = TestProgramFolder() + "BaseMgrService.dll";
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    ASSERT_GT(size, 0u) << GetLastError();
    std::string data(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, &data[0])) << GetLastError();
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", &value, &length));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    const std::string fixedVersion = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                     std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                     std::to_string(HIWORD(fixed->dwFileVersionLS));
    std::vector<std::string> strings;
    for (const char* key : {"FileVersion", "ProductVersion"}) {
        const std::string query = std::string("\\StringFileInfo\\040904B0\\") + key;
        ASSERT_TRUE(VerQueryValueA(data.data(), query.c_str(), &value, &length)) << key;
        strings.emplace_back(static_cast<const char*>(value));
    }

    HMODULE component = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(component, nullptr) << GetLastError();
    const GetBaseMgrServiceFn get = EntryOf(component);
    ASSERT_NE(get, nullptr);
    IBaseMgrService* service = get();
    ASSERT_NE(service, nullptr);
    const std::string version = service->GetVersion();
    service->Release();
    FreeLibrary(component);

    EXPECT_EQ(version, fixedVersion);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionLS), 0) << "the fourth number";
    EXPECT_EQ(strings, (std::vector<std::string>{version, version}));
}

}  // namespace
