// SPDX-License-Identifier: MIT
// Text conversion for people's eyes: the component's Chinese texts are GBK;
// names and other text from outside are in the host's narrow encoding.
#ifndef OS_TEXTENCODING_H
#define OS_TEXTENCODING_H

#include <cstddef>
#include <string>

namespace os {

// GBK (code page 936) to UTF-8. ASCII passes unchanged; a byte sequence that
// is not valid GBK is shown as \xNN escapes, never dropped.
std::string GbkToUtf8(const std::string& gbk);

// The well-formed UTF-8 character that text begins with: its length (1 to 4)
// and code point. 0 when text does not begin with one: an overlong form, a
// surrogate, a value past U+10FFFF, a lone continuation byte or a sequence
// cut short (size 0 included).
std::size_t DecodeUtf8(const char* text, std::size_t size, char32_t& codePoint) noexcept;
// Every byte belongs to a well-formed UTF-8 character (plain ASCII included).
bool IsUtf8(const std::string& text) noexcept;
// The UTF-8 form of a code point (at most U+10FFFF). Throws bad_alloc.
void AppendUtf8(std::string& out, char32_t codePoint);

// The same for the host's narrow encoding, the one of file names and of every
// narrow text a host passes: UTF-8 on POSIX, the ANSI code page on Windows
// (GBK where that is code page 936).
std::size_t DecodeNarrow(const char* text, std::size_t size, char32_t& codePoint) noexcept;

}  // namespace os

#endif
