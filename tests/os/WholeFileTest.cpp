// SPDX-License-Identifier: MIT
// The plain whole-file replace: what it must refuse, leaving the old file
// (or its absence) exactly as it was and no temporary beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "TemporaryFolder.h"
#include "os/WholeFile.h"

#ifndef _WIN32
#include "AsAnotherUser.h"
#endif

namespace {

namespace fs = std::filesystem;

const char kOld[] = "[BaseMgrSetting]\r\nSIPLocalPort=5999\r\n";

struct RefusedCase {
    const char* name;
    // Makes what lies at path; the names the folder then holds.
    void (*make)(const TemporaryFolder& folder, const std::string& path);
    const char* target;  // the name replaced, under the folder
};
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class WholeFileRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(WholeFileRefused, LeavesWhatIsThereAndNoTemporary) {
    TemporaryFolder folder;
    const std::string path = folder.File(GetParam().target);
    GetParam().make(folder, path);
    const std::vector<std::string> before = folder.Entries();
    const std::string bytes = fs::is_regular_file(path) ? ReadBytes(path) : std::string();
    bool replaced = false;
    {
#ifndef _WIN32
        // Root writes whatever the mode says: the replace runs as another user,
        // for whom the folder is open and only the file's own mode stands in the way.
        fs::permissions(folder.Path(), fs::perms::all);
        AsAnotherUser user;
#endif
        replaced = os::ReplaceWholeFile(path, "[BaseMgrSetting]\r\nSIPLocalPort=5060\r\n");
    }
    EXPECT_FALSE(replaced);
    EXPECT_EQ(folder.Entries(), before) << "nothing added, nothing taken away";
    if (fs::is_regular_file(path)) {
        EXPECT_EQ(ReadBytes(path), bytes);
    }
    // Writable again, so that the folder can be removed with what is in it.
    std::error_code ignored;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WholeFileRefused,
    ::testing::Values(RefusedCase{"ReadOnlyFile",
                                  [](const TemporaryFolder&, const std::string& path) {
                                      WriteBytes(path, kOld);
                                      fs::permissions(
                                          path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
                                  },
                                  "settings.ini"},
                      RefusedCase{"FolderInItsPlace",
                                  [](const TemporaryFolder&, const std::string& path) { fs::create_directory(path); },
                                  "settings.ini"},
                      RefusedCase{"MissingFolder", [](const TemporaryFolder&, const std::string&) {},
                                  "missing/settings.ini"}),
    [](const ::testing::TestParamInfo<RefusedCase>& param) { return std::string(param.param.name); });

TEST(WholeFile, ReplacesAWritableFileWholeAndKeepsNoTemporary) {
    TemporaryFolder folder;
    const std::string path = folder.File("settings.ini");
    WriteBytes(path, kOld);
    ASSERT_TRUE(os::ReplaceWholeFile(path, "new"));
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"settings.ini"});
}

}  // namespace
