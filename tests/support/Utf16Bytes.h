// SPDX-License-Identifier: MIT
// Texts as a UTF-16 file holds them: the byte-order mark, then the units.
#ifndef TESTS_SUPPORT_UTF16BYTES_H
#define TESTS_SUPPORT_UTF16BYTES_H

#include <string>

inline std::string Utf16Bytes(const std::u16string& text, bool bigEndian = false) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

#endif
