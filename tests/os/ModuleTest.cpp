// Loading siblings: only from the asking module's own folder, by full path.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#include "os/Module.h"

namespace {

namespace fs = std::filesystem;

void Anchor() {}

std::string OwnFolder() { return os::ModuleFolderOf(reinterpret_cast<const void*>(&Anchor)); }

TEST(Module, FolderOfTheCallerHoldsItsSiblings) {
    const std::string folder = OwnFolder();
    ASSERT_FALSE(folder.empty());
    const char last = folder.back();
    EXPECT_TRUE(last == '/' || last == '\\') << folder;
    EXPECT_TRUE(fs::exists(folder + os::PlatformLibraryName("BaseMgrService.dll"))) << folder;
}

TEST(Module, SiblingExportsOnlyWhatItDeclares) {
    os::ModuleHandle component = os::LoadSiblingLibrary("BaseMgrService.dll", reinterpret_cast<const void*>(&Anchor));
    ASSERT_NE(component, nullptr);
    EXPECT_NE(os::FindExport(component, "GetBaseMgrService"), nullptr);
    for (const char* hidden : {"DllMain", "_ZN2os12UnloadHookC1EPFvvE", "GetbaseMgrService", ""})
        EXPECT_EQ(os::FindExport(component, hidden), nullptr) << hidden;
    os::FreeLibraryHandle(component);
    EXPECT_EQ(os::FindExport(nullptr, "GetBaseMgrService"), nullptr);
}

TEST(Module, MissingSiblingIsNull) {
    EXPECT_EQ(os::LoadSiblingLibrary("NoSuchLibrary.dll", reinterpret_cast<const void*>(&Anchor)), nullptr);
    EXPECT_EQ(os::LoadLibraryByPath((OwnFolder() + os::PlatformLibraryName("NoSuchLibrary.dll")).c_str()), nullptr);
}

// A loadable library planted in the current directory, but not beside the
// caller, is never picked up by name.
TEST(Module, LibraryInTheCurrentDirectoryIsNotLoadedByName) {
    const fs::path planted =
        fs::temp_directory_path() /
        ("basemgr-planted-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::error_code ignored;
    fs::remove_all(planted, ignored);
    ASSERT_TRUE(fs::create_directories(planted));
    const std::string plantedName = os::PlatformLibraryName("PlantedOnly.dll");
    fs::copy_file(OwnFolder() + os::PlatformLibraryName("imorverror.dll"), planted / plantedName);
    const fs::path before = fs::current_path();
    fs::current_path(planted);

    os::ModuleHandle byName = os::LoadSiblingLibrary("PlantedOnly.dll", reinterpret_cast<const void*>(&Anchor));
    os::ModuleHandle byPath = os::LoadLibraryByPath((planted / plantedName).string().c_str());

    fs::current_path(before);
    EXPECT_EQ(byName, nullptr) << "loaded from the current directory";
    EXPECT_NE(byPath, nullptr) << "the planted copy is a loadable library";
    os::FreeLibraryHandle(byName);
    os::FreeLibraryHandle(byPath);
    fs::remove_all(planted, ignored);
}

TEST(Module, LibraryNamesFollowTheSystem) {
    const std::string name = os::PlatformLibraryName("ZorlixServiceEntry.dll");
    EXPECT_TRUE(name == "ZorlixServiceEntry.dll" || name == "libZorlixServiceEntry.so") << name;
}

}  // namespace
