// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "SettingNumber.h"

// Runs ParseSettingNumber over a table of texts and checks both the returned flag and the number
// written through its second argument.
TEST(SettingNumber, ReadsLikeAtoiAndRefusesWhatDoesNotFit) {
    struct Case {
        const char* text;
        bool fits;
        int number;
    };
    const Case cases[] = {
        {"700", true, 700},
        {"  700x", true, 700},
        {"\t-42", true, -42},
        {"+9", true, 9},
        {"", true, 0},
        {"abc", true, 0},
        {"-", true, 0},
        {" 0", true, 0},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"1 2", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No row expects 12345, so a refused text such as 2147483648 must leave it in place, while
        // "abc" must replace it with 0.
        int number = 12345;
        EXPECT_EQ(ParseSettingNumber(c.text, number), c.fits);
        EXPECT_EQ(number, c.fits ? c.number : 12345);
    }
}
