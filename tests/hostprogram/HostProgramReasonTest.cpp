// SPDX-License-Identifier: MIT
// The reason a failed StartUA gives when a library the user agent needs is
// missing or broken in the component's folder: it names the file, and says
// what is wrong with it, as the host program shows it (JSON: reason_code,
// reason).
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "HostProgramFixture.h"

namespace fs = std::filesystem;

namespace {

// One library of the component's folder left out or replaced, and the reason
// then given; "{folder}" stands for the folder, with its separator.
struct BrokenLibraryCase {
    const char* name;
    const char* file;
    // Null: left out; "": a text file in its place; otherwise the built
    // library of that name put in its place.
    const char* replacement;
    int code;
    std::string reason;
};
void PrintTo(const BrokenLibraryCase& c, std::ostream* out) { *out << c.name; }

const std::string kLoaderAndPump = "the component loader {folder}" LOADER_FILE_NAME
                                   " gave no ServiceMsgPump service: its library {folder}" PUMP_FILE_NAME;

std::string Filled(std::string text, const std::string& folder) {
    const std::string mark = "{folder}";
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + folder.size()))
        text.replace(at, mark.size(), folder);
    return text;
}

class BrokenLibraryTest : public HostProgramTest, public ::testing::WithParamInterface<BrokenLibraryCase> {
protected:
    // The component, the libraries it links and the ones the user agent
    // loads, copied to a folder of their own, then the case's change.
    std::string BrokenFolder() {
        const fs::path folder = fs::path(Folder()) / "component";
        fs::create_directories(folder);
        std::vector<std::string> names{LOADER_FILE_NAME, PUMP_FILE_NAME};
        const std::string linked = COMPONENT_LINKED_FILE_NAMES;
        for (std::size_t start = 0; start <= linked.size();) {
            std::size_t end = linked.find('|', start);
            if (end == std::string::npos) end = linked.size();
            names.push_back(linked.substr(start, end - start));
            start = end + 1;
        }
        for (const std::string& name : names)
            if (name != GetParam().file) fs::copy_file(BinFolder() + name, folder / name);
        const char* replacement = GetParam().replacement;
        if (replacement != nullptr && *replacement == '\0')
            std::ofstream(folder / GetParam().file) << "not a library\n";
        else if (replacement != nullptr)
            fs::copy_file(BinFolder() + replacement, folder / GetParam().file);
        return (folder / COMPONENT_FILE_NAME).string();
    }
};

TEST_P(BrokenLibraryTest, StartUANamesTheFileAndWhatIsWrongWithIt) {
    const ChildResult result = Run({"--json", "--library", BrokenFolder(), "--seconds", "0", "--settings",
                                    SettingsFile(), "--set", FreeSipPortSetting()});

    // The folder as the program loaded the component from it.
    std::string folder;
    bool seen = false;
    for (const std::string& line : Lines(result.out)) {
        const std::string event = JsonField(line, "event");
        if (event == "library_load") {
            const std::string path = JsonField(line, "path");
            folder = path.substr(0, path.size() - std::string(COMPONENT_FILE_NAME).size());
        }
        if (event != "ua_start") continue;
        seen = true;
        EXPECT_EQ(JsonField(line, "started"), "false") << line;
        EXPECT_EQ(JsonField(line, "reason_code"), std::to_string(GetParam().code)) << line;
        EXPECT_EQ(JsonField(line, "reason"), Filled(GetParam().reason, folder)) << line;
    }
    EXPECT_TRUE(seen) << result.out << result.err;
    ExpectRunEndedAndSaved(result, SettingsFile());
}

INSTANTIATE_TEST_SUITE_P(
    EachLibrary, BrokenLibraryTest,
    ::testing::Values(BrokenLibraryCase{"StackMissing", STACK_FILE_NAME, nullptr, 104,
                                        "the SIP stack's library {folder}" STACK_FILE_NAME " is missing"},
                      BrokenLibraryCase{
                          "StackNotALibrary", STACK_FILE_NAME, "", 104,
                          "the SIP stack's library {folder}" STACK_FILE_NAME
                          " is there but could not be loaded: not a library for this system, or one it needs is "
                          "missing"},
                      BrokenLibraryCase{"StackWithoutItsEntries", STACK_FILE_NAME, OTHER_LIBRARY_FILE_NAME, 104,
                                        "the SIP stack's library {folder}" STACK_FILE_NAME " has no entry sipx_init"},
                      BrokenLibraryCase{"PumpMissing", PUMP_FILE_NAME, nullptr, 106, kLoaderAndPump + " is missing"},
                      BrokenLibraryCase{"PumpNotALibrary", PUMP_FILE_NAME, "", 106,
                                        kLoaderAndPump + " is there but did not load or gave no service"}),
    [](const ::testing::TestParamInfo<BrokenLibraryCase>& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
