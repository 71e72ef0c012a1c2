// SPDX-License-Identifier: MIT
#include "Recode.h"

#include <cstddef>

#include <iconv.h>

std::optional<std::string> Recode(const std::string& in, Charset from, Charset to) {
    if (in.empty()) {
        return in;
    }
    // Indexed by Charset's value, so the order follows the enum.
    static const char* const names[] = {"UTF-8", "GBK", "GB2312", "BIG5"};
    const iconv_t cd = iconv_open(names[static_cast<int>(to)], names[static_cast<int>(from)]);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string out(in.size() * 4, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = &out[0];
    std::size_t dstLeft = out.size();
    // Anything but a clean, complete, reversible conversion counts as failure.
    const std::size_t irreversible = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (irreversible != 0 || srcLeft != 0) {
        return std::nullopt;
    }
    // Two GBK bytes get 8 bytes of room; three used as UTF-8 leave dstLeft at 5.
    out.resize(out.size() - dstLeft);
    return out;
}
