// SPDX-License-Identifier: MIT
#include "NumberArgument.h"

#include <cstddef>

bool ParseNumberArgument(const std::string& text, long long min, long long max, int& value, std::string& error) {
    const std::string range = "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    std::size_t position = (!text.empty() && text[0] == '-') ? 1 : 0;
    // Catches both the empty text and a lone "-". Past this point text[0] exists.
    if (position == text.size()) {
        error = "\"" + text + "\" is not a number; expected " + range;
        return false;
    }
    long long number = 0;
    bool tooLarge = false;
    for (; position < text.size(); ++position) {
        const char c = text[position];
        if (c < '0' || c > '9') {
            error = "\"" + text + "\" is not a number; expected " + range;
            return false;
        }
        // Past every allowed value already: keep scanning for non-digits only.
        if (number <= 1000000000000LL)
            number = number * 10 + (c - '0');
        else
            tooLarge = true;
    }
    // The sign is applied before the range check, so "-5" is compared as -5.
    if (text[0] == '-') number = -number;
    if (tooLarge || number < min || number > max) {
        error = text + " is out of range; expected " + range;
        return false;
    }
    // The cast keeps the value as long as the caller's min and max fit an int.
    value = static_cast<int>(number);
    return true;
}
