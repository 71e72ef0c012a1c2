// SPDX-License-Identifier: MIT
#include "Recode.h"

#include <cstddef>

#include <windows.h>

std::optional<std::string> Recode(const std::string& in, Charset from, Charset to) {
    if (in.empty()) {
        return in;
    }
    // Wine has no code page 20936: GB2312 goes through 936 (GBK) and is then
    // held to its own rows, both bytes of each character 0xA1 or above.
    static const UINT pages[] = {CP_UTF8, 936, 936, 950};
    const UINT fromPage = pages[static_cast<int>(from)];
    const UINT toPage = pages[static_cast<int>(to)];
    const int wideLen =
        MultiByteToWideChar(fromPage, MB_ERR_INVALID_CHARS, in.data(), static_cast<int>(in.size()), nullptr, 0);
    if (wideLen <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(wideLen), L'\0');
    MultiByteToWideChar(fromPage, MB_ERR_INVALID_CHARS, in.data(), static_cast<int>(in.size()), &wide[0], wideLen);
    // UTF-8 output takes no substitution flags; the other pages must not
    // quietly substitute a character they lack.
    const DWORD flags = toPage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL substituted = FALSE;
    BOOL* substitutedOut = toPage == CP_UTF8 ? nullptr : &substituted;
    const int outLen = WideCharToMultiByte(toPage, flags, wide.data(), wideLen, nullptr, 0, nullptr, substitutedOut);
    if (outLen <= 0 || substituted) {
        return std::nullopt;
    }
    std::string out(static_cast<std::size_t>(outLen), '\0');
    WideCharToMultiByte(toPage, flags, wide.data(), wideLen, &out[0], outLen, nullptr, substitutedOut);
    if (substituted) {
        return std::nullopt;
    }
    if (to == Charset::Gb2312) {
        for (std::size_t at = 0; at < out.size(); ++at) {
            const unsigned char lead = static_cast<unsigned char>(out[at]);
            if (lead < 0x80) {
                continue;
            }
            if (++at == out.size()) {
                return std::nullopt;
            }
            const unsigned char trail = static_cast<unsigned char>(out[at]);
            if (lead < 0xA1 || lead > 0xF7 || trail < 0xA1) {
                return std::nullopt;
            }
        }
    }
    return out;
}
