// SPDX-License-Identifier: MIT
// Loading siblings: only from the asking module's own folder, by full path.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TemporaryFolder.h"
#include "TestProgramFolder.h"
#include "os/Module.h"

namespace {

namespace fs = std::filesystem;

TEST(Module, FolderOfTheCallerHoldsItsSiblings) {
    const std::string folder = TestProgramFolder();
    ASSERT_FALSE(folder.empty());
    // The separator has to be part of the returned string, because the next check and the later
    // tests append a file name to it directly.
    const char last = folder.back();
    EXPECT_TRUE(last == '/' || last == '\\') << folder;
    EXPECT_TRUE(fs::exists(folder + os::PlatformLibraryName("BaseMgrService.dll"))) << folder;
}

TEST(Module, SiblingExportsOnlyWhatItDeclares) {
    os::ModuleHandle component = os::LoadSiblingLibrary("BaseMgrService.dll", AddressInTestProgram());
    ASSERT_NE(component, nullptr);
    EXPECT_NE(os::FindExport(component, "GetBaseMgrService"), nullptr);
    // The third name differs from the real export only in the case of one letter, so the lookup
    // must be case-sensitive; the second is a mangled C++ constructor, which must stay internal.
    for (const char* hidden : {"DllMain", "_ZN2os12UnloadHookC1EPFvvE", "GetbaseMgrService", ""})
        EXPECT_EQ(os::FindExport(component, hidden), nullptr) << hidden;
    os::FreeLibraryHandle(component);
    // Null must give null: on Linux, dlsym takes a null handle as RTLD_DEFAULT and would search
    // the libraries already loaded in the process.
    EXPECT_EQ(os::FindExport(nullptr, "GetBaseMgrService"), nullptr);
}

TEST(Module, MissingSiblingIsNull) {
    EXPECT_EQ(os::LoadSiblingLibrary("NoSuchLibrary.dll", AddressInTestProgram()), nullptr);
    EXPECT_EQ(os::LoadLibraryByPath((TestProgramFolder() + os::PlatformLibraryName("NoSuchLibrary.dll")).c_str()),
              nullptr);
}

// A loadable library planted in the current directory, but not beside the
// caller, is never picked up by name.
TEST(Module, LibraryInTheCurrentDirectoryIsNotLoadedByName) {
    const TemporaryFolder plantedFolder("basemgr-planted");
    const fs::path planted = plantedFolder.Path();
    // Checked before the directory changes, since a fatal assertion returns from the test at once
    // and would skip the restore.
    ASSERT_FALSE(planted.empty());
    const std::string plantedName = os::PlatformLibraryName("PlantedOnly.dll");
    // The copy gets a name of its own, so a load that succeeds can only have found the planted
    // file.
    fs::copy_file(TestProgramFolder() + os::PlatformLibraryName("imorverror.dll"), planted / plantedName);
    const fs::path before = fs::current_path();
    fs::current_path(planted);

    os::ModuleHandle byName = os::LoadSiblingLibrary("PlantedOnly.dll", AddressInTestProgram());
    // The control: without it, a null byName could just mean that the copy cannot be loaded at
    // all.
    os::ModuleHandle byPath = os::LoadLibraryByPath((planted / plantedName).string().c_str());

    // The current directory belongs to the whole process, so it is put back before the results are
    // judged.
    fs::current_path(before);
    EXPECT_EQ(byName, nullptr) << "loaded from the current directory";
    EXPECT_NE(byPath, nullptr) << "the planted copy is a loadable library";
    // Null whenever the test passes, so FreeLibraryHandle is called here with a null handle.
    os::FreeLibraryHandle(byName);
    os::FreeLibraryHandle(byPath);
}

// Windows names stay the originals'; on Linux the stand-ins' names carry the
// product's prefix, so that none meets a host's own library (libstack.so).
TEST(Module, LibraryNamesFollowTheSystem) {
    const std::string loader = os::PlatformLibraryName("ZorlixServiceEntry.dll");
    EXPECT_TRUE(loader == "ZorlixServiceEntry.dll" || loader == "libbasemgr-ZorlixServiceEntry.so") << loader;
    const std::string stack = os::PlatformLibraryName("stack.dll");
    EXPECT_TRUE(stack == "stack.dll" || stack == "libbasemgr-stack.so") << stack;
    // The component itself takes no prefix: BaseMgrService.dll becomes libBaseMgrService.so, while
    // stack.dll becomes libbasemgr-stack.so.
    const std::string component = os::PlatformLibraryName("BaseMgrService.dll");
    EXPECT_TRUE(component == "BaseMgrService.dll" || component == "libBaseMgrService.so") << component;
}

}  // namespace
