// SPDX-License-Identifier: MIT
#include "os/TextEncoding.h"

#include <windows.h>

#include "os/EscapedText.h"

namespace os {
namespace {

constexpr UINT kGbkCodePage = 936;

// Appends the UTF-8 form of count GBK bytes if they are exactly one valid
// character.
bool AppendCharacter(const char* bytes, int count, std::string& out) {
    wchar_t wide[2];
    const int wideCount = MultiByteToWideChar(kGbkCodePage, MB_ERR_INVALID_CHARS, bytes, count, wide, 2);
    if (wideCount != 1) return false;
    char utf8[8];
    const int utf8Count = WideCharToMultiByte(CP_UTF8, 0, wide, 1, utf8, sizeof(utf8), nullptr, nullptr);
    if (utf8Count <= 0) return false;
    out.append(utf8, static_cast<std::size_t>(utf8Count));
    return true;
}

}  // namespace

// Character by character, so that one bad byte costs only itself.
std::string GbkToUtf8(const std::string& gbk) {
    std::string out;
    out.reserve(gbk.size());
    std::size_t at = 0;
    while (at < gbk.size()) {
        const unsigned char byte = static_cast<unsigned char>(gbk[at]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++at;
            continue;
        }
        if (at + 1 < gbk.size() && AppendCharacter(gbk.data() + at, 2, out)) {
            at += 2;
            continue;
        }
        if (AppendCharacter(gbk.data() + at, 1, out)) {  // 0x80, the euro sign
            ++at;
            continue;
        }
        AppendEscapedByte(out, byte);
        ++at;
    }
    return out;
}

}  // namespace os

namespace os {

// The ANSI code page, one character (one or two bytes) at a time; UTF-8 where
// the process runs with it as its code page (a manifest may set that).
std::size_t DecodeNarrow(const char* text, std::size_t size, char32_t& codePoint) noexcept {
    const UINT codePage = GetACP();
    if (codePage == CP_UTF8) return DecodeUtf8(text, size, codePoint);
    if (size == 0) return 0;
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    const std::size_t length = IsDBCSLeadByteEx(codePage, lead) ? 2 : 1;
    if (size < length) return 0;
    wchar_t wide[2];
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text, static_cast<int>(length), wide, 2) != 1) return 0;
    codePoint = static_cast<char32_t>(wide[0]);
    return length;
}

}  // namespace os
