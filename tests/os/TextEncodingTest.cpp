// SPDX-License-Identifier: MIT
// GBK to UTF-8 for trace lines: every byte either converts or shows as \xNN.
#include <gtest/gtest.h>

#include <string>

#include "os/TextEncoding.h"

namespace {

// Each row pairs GBK input with the exact text expected back, and a single loop runs them all
// through os::GbkToUtf8.
struct Case {
    const char* what;
    // A std::string carries its own length, so the "embedded zero" row compares all 3 bytes
    // instead of stopping at the zero.
    std::string gbk;
    std::string utf8;
};

TEST(TextEncoding, GbkToUtf8ConvertsOrEscapesEveryByte) {
    // A failed pair costs only its first byte: in "\x81\x7F" the 0x81 is escaped, then 0x7F is
    // read afresh and kept as ASCII.
    const Case cases[] = {
        {"ascii", "Not enough memory!", "Not enough memory!"},
        {"empty", "", ""},
        {"chinese", "\xD6\xD0\xCE\xC4", "\xE4\xB8\xAD\xE6\x96\x87"},
        {"mixed", "SIP:\xB6\xCB\xBF\xDA", "SIP:\xE7\xAB\xAF\xE5\x8F\xA3"},
        {"euro", "\x80", "\xE2\x82\xAC"},
        {"lead before ascii", std::string("\xD6 x"), "\\xD6 x"},
        {"lead at the end", "ab\xD6", "ab\\xD6"},
        {"never a lead", "\xFF\xD6\xD0", "\\xFF\xE4\xB8\xAD"},
        {"bad trail", "\x81\x7F", "\\x81\x7F"},
        {"embedded zero", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    // The label identifies the failing row, since all rows share this one expectation.
    for (const Case& c : cases) EXPECT_EQ(os::GbkToUtf8(c.gbk), c.utf8) << c.what;
}

}  // namespace
