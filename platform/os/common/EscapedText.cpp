// SPDX-License-Identifier: MIT
#include "os/EscapedText.h"

namespace os {

void AppendEscaped(std::string& line, const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    line.reserve(line.size() + text.size());
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            line += c;
            continue;
        }
        line += '\\';
        switch (c) {
            case '\n': line += 'n'; break;
            case '\r': line += 'r'; break;
            case '\t': line += 't'; break;
            default:
                line += 'x';
                line += kHex[byte >> 4];
                line += kHex[byte & 0x0F];
        }
    }
}

std::string Escaped(const std::string& text) {
    std::string line;
    AppendEscaped(line, text);
    return line;
}

}  // namespace os
