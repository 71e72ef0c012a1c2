// SPDX-License-Identifier: MIT
// The settings-file facility on real files.
#include <gtest/gtest.h>

#include <filesystem>

#include "SettingFile.h"
#include "FileBytes.h"
#include "TemporaryFolder.h"

namespace {

// Reads and writes single values with no batch open, so each successful SetValue is on disk when
// it returns and each GetValue sees the file as it stands. The fixture points the shared facility
// object at a file in a temporary folder and destroys it afterwards, so no file name carries over
// to the next test. Tests also write raw bytes past the facility, to play another program or to
// set up contents it would refuse to write, and then compare exact bytes.
class SettingFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = CSettingFileImpl::instance();
        ASSERT_NE(file, nullptr);
        path = folder.File("client.ini");
        // This only names the file; nothing is created before the first successful write.
        file->SetFileName(path);
    }
    void TearDown() override { CSettingFileImpl::destroy(); }

    TemporaryFolder folder;
    CSettingFileImpl* file = nullptr;
    std::string path;
};

TEST_F(SettingFileTest, MissingFileReadsAsEmptyAndIsNotCreated) {
    std::string value = "untouched";
    EXPECT_FALSE(file->GetValue("S", "k", value));
    // A failed read leaves the caller's string alone, so a default put there beforehand survives.
    EXPECT_EQ(value, "untouched");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SettingFileTest, ValuesReadBackExactly) {
    struct Case {
        const char* key;
        std::string value;
    };
    // Outer blanks, a lone tab and outer quotes are what a plain reading of a line would strip,
    // and the bytes above 0x7F must return without any conversion.
    const Case cases[] = {
        {"Plain", "english"}, {"Padded", "  two blanks  "}, {"Quoted", "\"quoted\""}, {"Single", "'x'"},
        {"Empty", ""},        {"Gbk", "\xD6\xD0\xCE\xC4"},  {"Equals", "a=b;c"},      {"Tab", "\t"},
    };
    for (const Case& c : cases) ASSERT_TRUE(file->SetValue("Section", c.key, c.value)) << c.key;
    for (const Case& c : cases) {
        std::string value;
        // Section names match without regard to case; the number below shows the same for keys.
        EXPECT_TRUE(file->GetValue("SECTION", c.key, value)) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
    }
    ASSERT_TRUE(file->SetValue("Section", "Number", -12));
    std::string number;
    EXPECT_TRUE(file->GetValue("section", "number", number));
    EXPECT_EQ(number, "-12");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"client.ini"}) << "no temporary left behind";
}

TEST_F(SettingFileTest, ChangesThatOthersMadeBetweenWritesAreKept) {
    ASSERT_TRUE(file->SetValue("Ours", "a", "1"));
    WriteBytes(path, ReadBytes(path) + "; added by another program\r\n[Theirs]\r\nx=7\r\n");
    // This write has to start from the file's present bytes: a copy kept from the first write
    // would drop [Theirs]. The new key goes right after a=1, before the other program's comment.
    ASSERT_TRUE(file->SetValue("Ours", "b", "2"));
    EXPECT_EQ(ReadBytes(path), "[Ours]\r\na=1\r\nb=2\r\n; added by another program\r\n[Theirs]\r\nx=7\r\n");
}

TEST_F(SettingFileTest, RefusedValueLeavesTheFileAsItWas) {
    const std::string before = "[S]\r\nk=1\r\n";
    WriteBytes(path, before);
    // Written as it is, this value would end its line early and add a second key to the section.
    EXPECT_FALSE(file->SetValue("S", "k", "2\r\nInjected=1"));
    // The same trick in a section name would open a section T.
    EXPECT_FALSE(file->SetValue("S]\r\n[T", "k", "2"));
    // A line splits at its first equals sign, so "k==2" would read back as key k with value "=2".
    EXPECT_FALSE(file->SetValue("S", "k=", 2));
    EXPECT_EQ(ReadBytes(path), before);
}

TEST_F(SettingFileTest, MissingFolderOrAFolderInThePlaceOfTheFileIsAFailure) {
    const std::string missing = (folder.Path() / "no" / "such" / "client.ini").string();
    file->SetFileName(missing);
    EXPECT_FALSE(file->SetValue("S", "k", "1"));
    std::string value;
    EXPECT_FALSE(file->GetValue("S", "k", value));
    // Not even the first missing folder of the path is made by the failed write.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "no"));

    const std::string directory = folder.File("adir");
    std::filesystem::create_directory(directory);
    file->SetFileName(directory);
    EXPECT_FALSE(file->SetValue("S", "k", "1"));
    EXPECT_FALSE(file->GetValue("S", "k", value));
    EXPECT_TRUE(std::filesystem::is_directory(directory));
    EXPECT_TRUE(std::filesystem::is_empty(directory));
}

TEST_F(SettingFileTest, NoFileNameReachesNoFile) {
    ASSERT_TRUE(file->SetValue("S", "k", "1"));
    // The empty name is refused, yet it also ends the use of the old one: the calls below fail
    // instead of reaching client.ini.
    EXPECT_FALSE(file->SetFileName(""));
    EXPECT_FALSE(file->SetValue("S", "k", "2"));
    std::string value;
    EXPECT_FALSE(file->GetValue("S", "k", value));
    EXPECT_EQ(ReadBytes(path), "[S]\r\nk=1\r\n");
}

}  // namespace

// The bound on the file's size, met exactly: written and read back; one byte
// more is refused and the file stays as it was.
TEST_F(SettingFileTest, AFileOfExactlyTheBoundIsWrittenAndReadOneByteMoreIsNot) {
    // A copy: the constant itself is no export of the library.
    const std::size_t bound = CSettingFileImpl::kMostBytes;
    // "[S]\r\nk=" and "\r\n" around the value.
    const std::size_t room = bound - 9;
    // The header is already there, so the write adds only the key's line: 5 bytes of header, 2 for
    // "k=" and 2 for the line end make the 9 taken off the bound.
    WriteBytes(path, "[S]\r\n");
    const std::string largest(room, 'v');
    ASSERT_TRUE(file->SetValue("S", "k", largest));
    EXPECT_EQ(ReadBytes(path).size(), bound);
    std::string value;
    EXPECT_TRUE(file->GetValue("S", "k", value));
    EXPECT_EQ(value, largest);

    // Back to a small file, so the refusal comes from the size the file would have after the
    // write, not from its size before.
    WriteBytes(path, "[S]\r\n");
    EXPECT_FALSE(file->SetValue("S", "k", largest + "v"));
    EXPECT_EQ(ReadBytes(path), "[S]\r\n");
    // Written directly, since the facility itself refuses to make a file this large.
    WriteBytes(path, "[S]\r\nk=" + largest + "v\r\n");
    EXPECT_FALSE(file->GetValue("S", "k", value)) << "a file past the bound was read";
}

// Quotes around the shortest values: two quotes alone are an empty value, one
// quoted character loses its quotes, a lone quote is a value.
TEST_F(SettingFileTest, QuotesAroundTheShortestValues) {
    // Only a matching pair is taken off, so the last value, which opens with one kind of quote and
    // closes with the other, keeps both.
    WriteBytes(path, "[S]\r\nempty=\"\"\r\nsingle=''\r\none=\"x\"\r\nother='y'\r\nlone=\"\r\nmixed=\"'\r\n");
    const std::pair<const char*, const char*> expected[] = {
        {"empty", ""}, {"single", ""}, {"one", "x"}, {"other", "y"}, {"lone", "\""}, {"mixed", "\"'"},
    };
    for (const auto& [key, text] : expected) {
        std::string value = "<untouched>";
        EXPECT_TRUE(file->GetValue("S", key, value)) << key;
        EXPECT_EQ(value, text) << key;
    }
    // And back: each of these values is read as it was written.
    for (const char* written : {"\"", "'", "\"\"", "''", "\"x\"", "x", "\"'"}) {
        // A read takes one matching pair off, so a bare "x" in the file would come back as x. The
        // write must store such a value so that its own quotes survive that step.
        ASSERT_TRUE(file->SetValue("T", "k", written)) << written;
        std::string value;
        EXPECT_TRUE(file->GetValue("T", "k", value)) << written;
        EXPECT_EQ(value, written);
    }
}
