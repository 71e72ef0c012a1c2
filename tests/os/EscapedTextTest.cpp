// SPDX-License-Identifier: MIT
// Outside text inside one line: control characters escaped, every other byte kept.
#include <gtest/gtest.h>

#include <string>

#include "os/EscapedText.h"

namespace {

struct Case {
    const char* what;
    std::string text;
    std::string shown;
};

TEST(EscapedText, ControlCharactersBecomeEscapesAndEveryOtherByteStays) {
    const Case cases[] = {
        {"plain", "/home/me/.config/basemgr.ini", "/home/me/.config/basemgr.ini"},
        {"empty", "", ""},
        {"named escapes", "a\nb\rc\td", "a\\nb\\rc\\td"},
        {"terminal escape", "\x1B[2J", "\\x1B[2J"},
        {"zero, bell, delete, unit separator", std::string("\0\a\x7F\x1F", 4), "\\x00\\x07\\x7F\\x1F"},
        {"backslashes kept", "C:\\Users\\me", "C:\\Users\\me"},
        {"GBK", "\xD6\xD0\xCE\xC4", "\xD6\xD0\xCE\xC4"},
        {"UTF-8 and a C1 byte", "\xE4\xB8\xAD\xC2\x9B", "\xE4\xB8\xAD\xC2\x9B"},
    };
    for (const Case& c : cases) EXPECT_EQ(os::Escaped(c.text), c.shown) << c.what;
}

TEST(EscapedText, AppendsToTheLineSoFar) {
    std::string line = "Can not save settings to ";
    os::AppendEscaped(line, "x\ny");
    EXPECT_EQ(line, "Can not save settings to x\\ny");
}

}  // namespace
