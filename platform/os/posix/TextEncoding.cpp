// SPDX-License-Identifier: MIT
#include "os/TextEncoding.h"

#include <iconv.h>

#include <cerrno>

#include "os/EscapedText.h"

namespace os {

std::string GbkToUtf8(const std::string& gbk) {
    std::string out;
    iconv_t converter = iconv_open("UTF-8", "GBK");
    if (converter == reinterpret_cast<iconv_t>(-1)) return gbk;
    char* in = const_cast<char*>(gbk.data());
    size_t inLeft = gbk.size();
    char buffer[256];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof(buffer);
        const size_t result = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (result == static_cast<size_t>(-1) && errno != E2BIG) {
            // Invalid or truncated sequence: show the byte, skip it, go on.
            AppendEscapedByte(out, static_cast<unsigned char>(*in));
            ++in;
            --inLeft;
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(converter);
    return out;
}

}  // namespace os

namespace os {

// File names and the host's texts are UTF-8 here.
std::size_t DecodeNarrow(const char* text, std::size_t size, char32_t& codePoint) noexcept {
    return DecodeUtf8(text, size, codePoint);
}

}  // namespace os
