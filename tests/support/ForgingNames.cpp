// SPDX-License-Identifier: MIT
#include "ForgingNames.h"

#include <cstdlib>

#include "os/EscapedText.h"
#include "os/TextEncoding.h"

const std::vector<ForgingName>& ForgingNames() {
    // Some literals are split because a hex escape takes in every hex digit that follows: "\x85"
    // joined to "2030" would be read as one longer escape. In the last entry shown equals name:
    // backslashes already in a name are expected back unchanged.
    static const std::vector<ForgingName> names = {
        {"line break and a forged line", "a\n2030-01-01 00:00:00 CRIT [UA] x.cpp:1 forged",
         "a\\n2030-01-01 00:00:00 CRIT [UA] x.cpp:1 forged", true},
        {"carriage return", "overwritten\rshown", "overwritten\\rshown", true},
        {"terminal escape", "\x1B[2J\x1B]0;title\x07", "\\x1B[2J\\x1B]0;title\\x07", true},
        {"other control bytes", "\x01\x08\t\x0B\x0C\x1F\x7F", "\\x01\\x08\\t\\x0B\\x0C\\x1F\\x7F", true},
        {"GBK name", "\xD6\xD0\xCE\xC4", "\\xD6\\xD0\\xCE\\xC4", false},
        {"UTF-8 name", "\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD\xE6\x96\x87", false},
        {"NEL and a forged line",
         "a\xC2\x85"
         "2030-01-01 00:00:00 CRIT [UA] x.cpp:1 forged",
         "a\\xC2\\x85"
         "2030-01-01 00:00:00 CRIT [UA] x.cpp:1 forged",
         false},
        {"line separator",
         "a\xE2\x80\xA8"
         "b",
         "a\\xE2\\x80\\xA8"
         "b",
         false},
        {"paragraph separator",
         "a\xE2\x80\xA9"
         "b",
         "a\\xE2\\x80\\xA9"
         "b",
         false},
        {"C1 CSI in UTF-8",
         "\xC2\x9B"
         "2J",
         "\\xC2\\x9B"
         "2J",
         false},
        {"lone 0x9B",
         "\x9B"
         "2J",
         "\\x9B"
         "2J",
         false},
        {"overlong forms",
         "a\xC0\xAF"
         "b\xE0\x80\xAF",
         "a\\xC0\\xAF"
         "b\\xE0\\x80\\xAF",
         false},
        {"lone continuation byte",
         "a\x80"
         "b",
         "a\\x80"
         "b",
         false},
        {"backslashes before x and themselves", "a\\x41\\\\b\\", "a\\x41\\\\b\\", false},
    };
    return names;
}

bool IsOneCleanLine(const std::string& text, bool narrow) {
    std::size_t at = 0;
    while (at < text.size()) {
        char32_t c = 0;
        const std::size_t length = narrow ? os::DecodeNarrow(text.data() + at, text.size() - at, c)
                                          : os::DecodeUtf8(text.data() + at, text.size() - at, c);
        // A length of 0 counts as malformed and must end the loop here, as at would no longer
        // advance. For "a\xC2\x85" the first step passes 'a', the second decodes U+0085, which
        // lies in 0x7F to 0x9F, and the answer is false. A tab fails too, and an empty text
        // passes.
        if (length == 0 || c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) return false;
        at += length;
    }
    return true;
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads exactly four digits at at, of either case, without moving at: "00e9" gives 14 * 16 + 9 =
// 233. After a bad digit value holds only a part and must not be used.
bool Hex4(const std::string& text, std::size_t at, char32_t& value) {
    if (at + 4 > text.size()) return false;
    value = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const int digit = HexDigit(text[at + k]);
        if (digit < 0) return false;
        value = value * 16 + static_cast<char32_t>(digit);
    }
    return true;
}

}  // namespace

bool JsonStringField(const std::string& line, const std::string& name, std::string& value) {
    // A plain text search, not a parse: it takes the first match and needs the field written with
    // no space around the colon. Text inside a JSON string cannot match, since its quotes are
    // written with a backslash before them.
    const std::string key = "\"" + name + "\":\"";
    std::size_t at = line.find(key);
    if (at == std::string::npos) return false;
    at += key.size();
    // From here on a false return can leave value partly filled; without the field it keeps what
    // the caller had.
    value.clear();
    while (at < line.size()) {
        const char c = line[at++];
        if (c == '"') return true;
        if (static_cast<unsigned char>(c) < 0x20) return false;  // JSON allows no raw control
        if (c != '\\') {
            value += c;
            continue;
        }
        if (at >= line.size()) return false;
        const char e = line[at++];
        switch (e) {
            case '"': value += '"'; break;
            case '\\': value += '\\'; break;
            case '/': value += '/'; break;
            case 'b': value += '\b'; break;
            case 'f': value += '\f'; break;
            case 'n': value += '\n'; break;
            case 'r': value += '\r'; break;
            case 't': value += '\t'; break;
            case 'u': {
                char32_t unit = 0;
                if (!Hex4(line, at, unit)) return false;
                at += 4;
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    char32_t low = 0;
                    // The successful Hex4 above puts at no further than the end of line, so
                    // compare cannot throw, and a line cut short here just fails to match.
                    if (line.compare(at, 2, "\\u") != 0 || !Hex4(line, at + 2, low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
                    at += 6;
                    // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) +
                    // 0x200 = 0x1F600.
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    // A low half with no high half before it stands for no character.
                    return false;
                }
                os::AppendUtf8(value, unit);
                break;
            }
            default: return false;
        }
    }
    // The line ended before the closing quote.
    return false;
}

std::string BytesOfJsonText(const std::string& value) {
    std::string bytes;
    for (std::size_t at = 0; at < value.size(); ++at) {
        // The doubled backslash is tested first, so that an escaped backslash before x41 gives the
        // four characters \x41 and not the byte 0x41. Any other backslash, such as one before n or
        // at the end, is copied as it stands.
        if (value[at] == '\\' && at + 1 < value.size() && value[at + 1] == '\\') {
            bytes += '\\';
            ++at;
        } else if (value[at] == '\\' && at + 3 < value.size() && value[at + 1] == 'x' && HexDigit(value[at + 2]) >= 0 &&
                   HexDigit(value[at + 3]) >= 0) {
            // For \xD6 this is 13 * 16 + 6 = 214. The step of 3 below and the loop's own step pass
            // the four characters.
            bytes += static_cast<char>(HexDigit(value[at + 2]) * 16 + HexDigit(value[at + 3]));
            at += 3;
        } else {
            bytes += value[at];
        }
    }
    return bytes;
}
