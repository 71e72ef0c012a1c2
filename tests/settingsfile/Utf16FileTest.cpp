// SPDX-License-Identifier: MIT
// Settings files in UTF-16 (a byte-order mark first): values travel as UTF-8
// and the file keeps its encoding, every unit of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileBytes.h"
#include "SettingFile.h"
#include "TemporaryFolder.h"
#include "Utf16Bytes.h"

namespace {

class Utf16FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = CSettingFileImpl::instance();
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(file->SetFileName(path));
    }
    void TearDown() override { CSettingFileImpl::destroy(); }

    std::string Value(const char* section, const char* key) {
        std::string value = "<missing>";
        file->GetValue(section, key, value);
        return value;
    }

    TemporaryFolder folder;
    std::string path = folder.File("client.ini");
    CSettingFileImpl* file = nullptr;
};

// Two-byte UTF-8 (U+0080 to U+07FF) read from and written into both byte
// orders, the ends of that range included.
TEST_F(Utf16FileTest, TwoByteCharactersReadAndWriteBack) {
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        WriteBytes(path, Utf16Bytes(u"[S]\r\nName=caf\u00e9\r\n", bigEndian));
        EXPECT_EQ(Value("S", "Name"), "caf\xC3\xA9");
        ASSERT_TRUE(file->SetValue("S", "Ends", "\xC2\x80-\xDF\xBF"));
        ASSERT_TRUE(file->SetValue("S", "Name", "Zo\xC3\xAB"));
        EXPECT_EQ(ReadBytes(path), Utf16Bytes(u"[S]\r\nName=Zo\u00eb\r\nEnds=\u0080-\u07ff\r\n", bigEndian));
        EXPECT_EQ(Value("S", "Ends"), "\xC2\x80-\xDF\xBF");
    }
}

// The very last character of a file without a final line end, of each
// length: read whole, and kept whole by a save that changes a key before it.
TEST_F(Utf16FileTest, ANonAsciiLastCharacterWithoutALineEndStaysWhole) {
    struct Case {
        const char* name;
        std::u16string last;
        std::string utf8;
    };
    const Case cases[] = {
        {"two bytes", u"\u00e9", "\xC3\xA9"},
        {"three bytes", u"\u4e2d", "\xE4\xB8\xAD"},
        {"a surrogate pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, Utf16Bytes(u"[S]\r\nk=1\r\n[T]\r\nm=x" + c.last));
        EXPECT_EQ(Value("T", "m"), "x" + c.utf8);
        ASSERT_TRUE(file->SetValue("S", "k", "2"));
        EXPECT_EQ(ReadBytes(path), Utf16Bytes(u"[S]\r\nk=2\r\n[T]\r\nm=x" + c.last));
        EXPECT_EQ(Value("T", "m"), "x" + c.utf8);
    }
}

// What UTF-16 cannot hold, or only as a lone surrogate, is refused and the
// file stays as it was; the valid neighbours of each boundary are written.
TEST_F(Utf16FileTest, OnlyValidUtf8IsWritten) {
    const std::string before = Utf16Bytes(u"[S]\r\nk=1\r\n");
    const char* const refused[] = {
        "\xC0\xAF",          // overlong '/'
        "\xC1\xBF",          // overlong, two bytes
        "\xE0\x9F\xBF",      // overlong, three bytes
        "\xF0\x8F\xBF\xBF",  // overlong, four bytes
        "\xED\xA0\x80",      // U+D800
        "\xED\xBF\xBF",      // U+DFFF
        "\xF4\x90\x80\x80",  // U+110000
        "\xF5\x80\x80\x80",  // no such lead byte
        "\x80",              // a continuation alone
        "a\xC3",             // cut short at the end
    };
    for (const char* value : refused) {
        SCOPED_TRACE(testing::PrintToString(std::string(value)));
        WriteBytes(path, before);
        EXPECT_FALSE(file->SetValue("S", "k", value));
        EXPECT_FALSE(file->SetValue("S", value, "1")) << "as a key";
        EXPECT_EQ(ReadBytes(path), before);
    }
    const char* const written[] = {
        "\xC2\x80", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEE\x80\x80", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF",
    };
    for (const char* value : written) {
        SCOPED_TRACE(testing::PrintToString(std::string(value)));
        WriteBytes(path, before);
        EXPECT_TRUE(file->SetValue("S", "k", value));
        EXPECT_EQ(Value("S", "k"), value);
    }
}

}  // namespace
