// SPDX-License-Identifier: MIT
// Libraries planted where a careless search path would reach: the working
// folder and LD_LIBRARY_PATH. The program and the component find theirs in
// their own folder all the same. POSIX only: these are the ELF loader's
// search rules; Windows loads the component's siblings by full path.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "HostProgramFixture.h"
#include "PlantedDecoy.h"
#include "os/Module.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> SiblingFileNames() {
    std::vector<std::string> names;
    for (const char* dll : {"imorvtrace.dll", "imorverror.dll", "CommonElement.dll", "zorlixthread.dll", "stack.dll",
                            "ZorlixServiceEntry.dll", "MsgPumpService.dll"})
        names.push_back(os::PlatformLibraryName(dll));
    return names;
}

struct PlantCase {
    const char* name;
    bool onLibraryPath;                   // the planted folder is LD_LIBRARY_PATH as well
    std::vector<std::string> extraNames;  // decoys of system libraries too
};
void PrintTo(const PlantCase& c, std::ostream* out) { *out << c.name; }

class PlantedLibraryTest : public HostProgramTest, public ::testing::WithParamInterface<PlantCase> {};

// The whole run, from the planted folder: the component is loaded, the user
// agent started (its two run-time siblings loaded), the settings saved.
TEST_P(PlantedLibraryTest, IsNeverLoaded) {
    const fs::path planted = fs::path(Folder()) / "planted";
    fs::create_directory(planted);
    std::vector<std::string> names = SiblingFileNames();
    names.insert(names.end(), GetParam().extraNames.begin(), GetParam().extraNames.end());
    ASSERT_TRUE(PlantDecoys(planted, names));

    std::vector<std::string> environment;
    if (GetParam().onLibraryPath) environment.push_back("LD_LIBRARY_PATH=" + planted.string());
    const std::string run = "cd '" + planted.string() + "' && exec '" + ProgramPath() + "' --seconds 0 --settings '" +
                            SettingsFile() + "' --set " + FreeSipPortSetting();
    const ChildResult result = RunChild("/bin/sh", {"-c", run}, environment, Folder());

    EXPECT_FALSE(DecoyRanIn(planted)) << "a planted library was loaded";
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Contains(result.out, "user agent: started")) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Places, PlantedLibraryTest,
                         ::testing::Values(PlantCase{"WorkingFolder", false, {"libgcc_s.so.1", "libstdc++.so.6"}},
                                           PlantCase{"LibraryPath", true, {}}),
                         [](const ::testing::TestParamInfo<PlantCase>& caseInfo) {
                             return std::string(caseInfo.param.name);
                         });

}  // namespace
