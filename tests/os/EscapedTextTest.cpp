// SPDX-License-Identifier: MIT
// Outside text inside one line: control characters, line breaks and bytes of
// no valid character escaped, every valid printable character kept; as JSON,
// valid UTF-8 from which the bytes come back exactly.
#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "ForgingNames.h"
#include "os/EscapedText.h"
#include "os/TextEncoding.h"

namespace {

struct Case {
    const char* what;
    std::string text;
    std::string shown;
};

// The same on every system: plain ASCII.
TEST(EscapedText, ControlCharactersBecomeEscapesAndEveryOtherCharacterStays) {
    const Case cases[] = {
        {"plain", "/home/me/.config/basemgr.ini", "/home/me/.config/basemgr.ini"},
        {"empty", "", ""},
        {"named escapes", "a\nb\rc\td", "a\\nb\\rc\\td"},
        {"terminal escape", "\x1B[2J", "\\x1B[2J"},
        {"zero, bell, delete, unit separator", std::string("\0\a\x7F\x1F", 4), "\\x00\\x07\\x7F\\x1F"},
        {"backslashes kept", "C:\\Users\\me", "C:\\Users\\me"},
    };
    for (const Case& c : cases) EXPECT_EQ(os::Escaped(c.text), c.shown) << c.what;
}

// The host's narrow encoding is UTF-8 on POSIX: each name of the table as it
// shows there. Windows reads names in its ANSI code page instead (next test).
TEST(EscapedText, OnPosixNamesAreReadAsUtf8) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows reads names in its ANSI code page; its own test follows";
#else
    for (const ForgingName& each : ForgingNames()) {
        EXPECT_EQ(os::Escaped(each.name), each.shown) << each.what;
        EXPECT_EQ(os::EscapedUtf8(each.name), each.shown) << each.what;
    }
    EXPECT_EQ(os::Escaped("\xF4\x90\x80\x80\xED\xA0\x80"), "\\xF4\\x90\\x80\\x80\\xED\\xA0\\x80")
        << "past U+10FFFF and a surrogate";
    EXPECT_EQ(os::Escaped("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80") << "a character past the BMP stays";
#endif
}

// Whatever the code page, the table's names stay one clean line: in the
// code page itself (trace lines, the sink) and as UTF-8 (the host program).
TEST(EscapedText, EveryNameMakesOneCleanLineInItsEncodingAndAsUtf8) {
    for (const ForgingName& each : ForgingNames()) {
        SCOPED_TRACE(each.what);
        EXPECT_TRUE(IsOneCleanLine(os::Escaped(each.name), true)) << os::Escaped(each.name);
        EXPECT_TRUE(IsOneCleanLine(os::EscapedUtf8(each.name))) << os::EscapedUtf8(each.name);
        if (each.ascii) {
            EXPECT_EQ(os::Escaped(each.name), each.shown);
        }
    }
}

// Windows reads names in its ANSI code page: on a Chinese system (936, GBK)
// a GBK name stays as it is in the trace line and is converted for UTF-8
// output; a byte that begins no GBK character is escaped. The Wine stage runs
// this case with LC_ALL=zh_CN.UTF-8, which gives its process code page 936.
TEST(EscapedText, OnWindowsAGbkNameStaysReadableInCodePage936) {
#ifndef _WIN32
    GTEST_SKIP() << "names are UTF-8 on POSIX (OnPosixNamesAreReadAsUtf8)";
#else
    if (GetACP() != 936) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 936";
    const std::string gbk = "\xD6\xD0\xCE\xC4";  // 中文
    const Case cases[] = {
        {"a GBK name", gbk, gbk},
        {"a line break in it", "\xD6\xD0\n\xCE\xC4", "\xD6\xD0\\n\xCE\xC4"},
        {"a lead byte at the end", "a\xD6", "a\\xD6"},
        {"a lead byte before ASCII",
         "\x81"
         "0",
         "\\x81"
         "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(os::Escaped(c.text), c.shown) << c.what;
    EXPECT_EQ(os::EscapedUtf8(gbk), "\xE4\xB8\xAD\xE6\x96\x87");
    std::string json;
    os::AppendJsonString(json, gbk);
    EXPECT_EQ(json, "\"\xE4\xB8\xAD\xE6\x96\x87\"");
#endif
}

TEST(EscapedText, AppendsToTheLineSoFar) {
    std::string line = "Can not save settings to ";
    os::AppendEscaped(line, "x\ny");
    EXPECT_EQ(line, "Can not save settings to x\\ny");
}

// Only printable ASCII is left (GetLastFailure's texts): every other byte as
// \xHH, a line end too, never by name.
TEST(EscapedText, AllButAsciiLeavesPlainAscii) {
    const Case cases[] = {
        {"plain", "a/b c", "a/b c"},
        {"a line end and a tab", "a\nb\t", "a\\x0Ab\\x09"},
        {"UTF-8", "caf\xC3\xA9", "caf\\xC3\\xA9"},
        {"an invalid byte", "\x9B", "\\x9B"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (std::size_t at = 0; at < c.text.size();) {
            char piece[os::kMostEscapedBytes];
            std::size_t length = 0;
            at += os::EscapeNext(c.text.data() + at, c.text.size() - at, os::Escape::kAllButAscii, piece, length);
            shown.append(piece, length);
        }
        EXPECT_EQ(shown, c.shown) << c.what;
    }
}

// JSON: valid UTF-8, one line, and the bytes come back by the documented rule.
TEST(EscapedText, JsonStringsAreCleanUtf8AndGiveTheBytesBack) {
    for (const ForgingName& each : ForgingNames()) {
        SCOPED_TRACE(each.what);
        std::string json = "{\"file\":";
        os::AppendJsonString(json, each.name);
        json += "}";
        EXPECT_TRUE(IsOneCleanLine(json)) << json;
        std::string value;
        ASSERT_TRUE(JsonStringField(json, "file", value)) << json;
        // Windows reads a name that is not UTF-8 in its code page and
        // converts it: converting back gives its bytes.
#ifdef _WIN32
        if (!os::IsUtf8(each.name)) continue;
#endif
        EXPECT_EQ(BytesOfJsonText(value), each.name) << json;
    }
    std::string json;
    os::AppendJsonString(json, "say \"\xC2\x85\"");
    EXPECT_EQ(json, "\"say \\\"\\u0085\\\"\"") << "JSON's own escapes for what JSON can carry";
}

}  // namespace
