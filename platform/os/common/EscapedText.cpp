// SPDX-License-Identifier: MIT
#include "os/EscapedText.h"

#include "os/TextEncoding.h"

namespace os {
namespace {

const char kHex[] = "0123456789ABCDEF";

void PutHex(unsigned char byte, char* shown, std::size_t& length) {
    shown[length++] = '\\';
    shown[length++] = 'x';
    shown[length++] = kHex[byte >> 4];
    shown[length++] = kHex[byte & 0x0F];
}

// A control character or line break, length bytes at bytes: \n, \r or \t
// when byName allows, otherwise each of its bytes as \xHH.
void PutControl(char32_t c, const char* bytes, std::size_t length, bool byName, char* shown, std::size_t& shownLength) {
    const char named = !byName ? '\0' : c == '\n' ? 'n' : c == '\r' ? 'r' : c == '\t' ? 't' : '\0';
    if (named != '\0') {
        shown[shownLength++] = '\\';
        shown[shownLength++] = named;
        return;
    }
    for (std::size_t k = 0; k < length; ++k) PutHex(static_cast<unsigned char>(bytes[k]), shown, shownLength);
}

// One character of text, read as UTF-8 or as the host's narrow encoding.
std::size_t Decode(bool utf8, const char* text, std::size_t size, char32_t& codePoint) {
    return utf8 ? DecodeUtf8(text, size, codePoint) : DecodeNarrow(text, size, codePoint);
}

}  // namespace

bool IsControlOrLineBreak(char32_t c) noexcept {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

std::size_t EscapeNext(const char* text, std::size_t size, Escape escape, char (&shown)[kMostEscapedBytes],
                       std::size_t& shownLength) noexcept {
    shownLength = 0;
    char32_t c = 0;
    const std::size_t length = DecodeNarrow(text, size, c);
    if (length == 0) {
        PutHex(static_cast<unsigned char>(text[0]), shown, shownLength);
        return 1;
    }
    if (IsControlOrLineBreak(c) || (escape == Escape::kAllButAscii && c >= 0x80)) {
        PutControl(c, text, length, escape == Escape::kControls, shown, shownLength);
        return length;
    }
    for (std::size_t k = 0; k < length; ++k) shown[shownLength++] = text[k];
    return length;
}

void AppendEscapedByte(std::string& line, unsigned char byte) {
    char shown[4];
    std::size_t length = 0;
    PutHex(byte, shown, length);
    line.append(shown, length);
}

void AppendEscaped(std::string& line, const std::string& text) {
    line.reserve(line.size() + text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        char shown[kMostEscapedBytes];
        std::size_t shownLength = 0;
        at += EscapeNext(text.data() + at, text.size() - at, Escape::kControls, shown, shownLength);
        line.append(shown, shownLength);
    }
}

std::string Escaped(const std::string& text) {
    std::string line;
    AppendEscaped(line, text);
    return line;
}

std::string EscapedUtf8(const std::string& text) {
    const bool utf8 = IsUtf8(text);
    std::string line;
    line.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        char32_t c = 0;
        const std::size_t length = Decode(utf8, text.data() + at, text.size() - at, c);
        char shown[kMostEscapedBytes];
        std::size_t shownLength = 0;
        if (length == 0) {
            PutHex(static_cast<unsigned char>(text[at]), shown, shownLength);
            line.append(shown, shownLength);
            ++at;
            continue;
        }
        if (IsControlOrLineBreak(c)) {
            PutControl(c, text.data() + at, length, true, shown, shownLength);
            line.append(shown, shownLength);
        } else {
            AppendUtf8(line, c);
        }
        at += length;
    }
    return line;
}

void AppendJsonString(std::string& json, const std::string& text) {
    const bool utf8 = IsUtf8(text);
    json += '"';
    std::size_t at = 0;
    while (at < text.size()) {
        char32_t c = 0;
        const std::size_t length = Decode(utf8, text.data() + at, text.size() - at, c);
        if (length == 0) {
            // "\\xHH" in the JSON text: the string holds \xHH.
            json += '\\';
            AppendEscapedByte(json, static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        at += length;
        switch (c) {
            case '"': json += "\\\""; continue;
            case '\n': json += "\\n"; continue;
            case '\r': json += "\\r"; continue;
            case '\t': json += "\\t"; continue;
            case '\\': {
                json += "\\\\";
                // Doubled where the next character could be read as part of an escape.
                char32_t next = 0;
                const bool nextInvalid =
                    at < text.size() && Decode(utf8, text.data() + at, text.size() - at, next) == 0;
                if (nextInvalid || (at < text.size() && (next == 'x' || next == '\\'))) json += "\\\\";
                continue;
            }
            default: break;
        }
        if (IsControlOrLineBreak(c)) {
            char escaped[8];
            escaped[0] = '\\';
            escaped[1] = 'u';
            for (int k = 0; k < 4; ++k) escaped[2 + k] = kHex[(c >> (12 - 4 * k)) & 0x0F];
            json.append(escaped, 6);
        } else {
            AppendUtf8(json, c);
        }
    }
    json += '"';
}

}  // namespace os
