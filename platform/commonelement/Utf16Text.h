// SPDX-License-Identifier: MIT
// UTF-16 text held as UTF-8, so that one reader serves both. The way there and
// back is exact for any sequence of units: an unpaired surrogate, which UTF-8
// cannot hold, becomes the three bytes its code would take (as WTF-8 does),
// and comes back as that unit.
#ifndef COMMONELEMENT_UTF16TEXT_H
#define COMMONELEMENT_UTF16TEXT_H

#include <cstddef>
#include <string>

namespace utf16 {

enum class ByteOrder { kLittle, kBig };

// The units in bytes[from, end) as UTF-8; end - from is even.
std::string ToUtf8(const std::string& bytes, std::size_t from, std::size_t end, ByteOrder order);

// Appends text (made by ToUtf8, or valid UTF-8) as units in the byte order.
void AppendUnits(const std::string& text, ByteOrder order, std::string& out);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsValidUtf8(const std::string& text);

}  // namespace utf16

#endif
