// SPDX-License-Identifier: MIT
#include "SettingNumber.h"

#include <cstdint>

// Walks one index over the text, past white space, one sign and the digits, gathering the
// magnitude in 64 bits and writing number only once the whole run of digits has passed the limit.
bool ParseSettingNumber(const std::string& text, int& number) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    // Magnitude limit: 2^31 for a negative number, 2^31 - 1 for a positive one.
    const std::int64_t limit = negative ? INT64_C(2147483648) : INT64_C(2147483647);
    std::int64_t magnitude = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        magnitude = magnitude * 10 + (text[at] - '0');
        // Tested after each digit, so the next multiplication by ten cannot overflow however long
        // the text: "2147483648" is refused here, "-2147483648" passes.
        if (magnitude > limit) return false;
    }
    // Negated while still 64 bits wide, as 2147483648 itself does not fit a 32-bit int.
    number = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}
