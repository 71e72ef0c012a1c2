// SPDX-License-Identifier: MIT
#include "Utf16Text.h"

namespace utf16 {

namespace {

// Reads at and at + 1, so the caller must make sure both exist. The casts keep bytes from 0x80 up
// from turning negative where char is signed.
unsigned UnitAt(const std::string& bytes, std::size_t at, ByteOrder order) {
    const auto first = static_cast<unsigned char>(bytes[at]);
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    return order == ByteOrder::kLittle ? first | (second << 8) : (first << 8) | second;
}

void AppendUnit(unsigned unit, ByteOrder order, std::string& out) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    if (order == ByteOrder::kLittle) {
        out += low;
        out += high;
    } else {
        out += high;
        out += low;
    }
}

// Surrogate codes are not refused: a lone 0xD800 becomes ED A0 80, which AppendUnits turns back
// into 0xD800.
void AppendCode(unsigned long code, std::string& out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool IsHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Bytes of the sequence that starts with lead; 1 for a byte that starts none.
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    // C0 and C1 could only start overlong forms of ASCII, so they count as starting no sequence,
    // like the continuation bytes 80 to BF.
    if (lead >= 0xC2) return 2;
    return 1;
}

}  // namespace

// Needs from <= end. An odd last byte is left out, so a caller that wants it back must keep it.
std::string ToUtf8(const std::string& bytes, std::size_t from, std::size_t end, ByteOrder order) {
    std::string text;
    text.reserve((end - from) / 2);
    for (std::size_t at = from; at + 1 < end; at += 2) {
        const unsigned unit = UnitAt(bytes, at, order);
        if (IsHighSurrogate(unit) && at + 3 < end) {
            const unsigned next = UnitAt(bytes, at + 2, order);
            if (IsLowSurrogate(next)) {
                // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0
                // 9F 98 80.
                AppendCode(0x10000 + ((unit - 0xD800UL) << 10) + (next - 0xDC00), text);
                at += 2;
                continue;
            }
        }
        AppendCode(unit, text);
    }
    return text;
}

void AppendUnits(const std::string& text, ByteOrder order, std::string& out) {
    // Two bytes for each input byte is always enough: a four-byte sequence yields two units,
    // shorter ones a single unit.
    out.reserve(out.size() + text.size() * 2);
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t length = SequenceLength(lead);
        if (at + length > text.size()) length = 1;
        for (std::size_t k = 1; k < length; ++k) {
            // Falling back to 1 also ends the loop, and only the lead is consumed; the bytes after
            // it are then looked at afresh.
            if (!IsContinuation(static_cast<unsigned char>(text[at + k]))) length = 1;
        }
        // A byte that starts no sequence cannot come from ToUtf8 or valid
        // UTF-8; it is kept as the unit of the same value.
        unsigned long code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
        if (code >= 0x10000) {
            code -= 0x10000;
            AppendUnit(static_cast<unsigned>(0xD800 + (code >> 10)), order, out);
            AppendUnit(static_cast<unsigned>(0xDC00 + (code & 0x3FF)), order, out);
        } else {
            AppendUnit(static_cast<unsigned>(code), order, out);
        }
        at += length;
    }
}

bool IsValidUtf8(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = SequenceLength(lead);
        if (length == 1 || at + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if (!IsContinuation(static_cast<unsigned char>(text[at + k]))) return false;
        }
        // Exists, since length is at least 2 here. These four leads narrow the range of the second
        // byte only.
        const auto second = static_cast<unsigned char>(text[at + 1]);
        if (lead == 0xE0 && second < 0xA0) return false;  // overlong
        if (lead == 0xED && second > 0x9F) return false;  // a surrogate
        if (lead == 0xF0 && second < 0x90) return false;  // overlong
        if (lead == 0xF4 && second > 0x8F) return false;  // past U+10FFFF
        at += length;
    }
    return true;
}

}  // namespace utf16
