// SPDX-License-Identifier: MIT
#include "LastFailure.h"

#include <cstring>

#include "os/CriticalSection.h"
#include "os/NeverDestroyed.h"

namespace {

// The settings and timer operations may fail on any of the host's threads.
// Never destroyed: a host thread may still fail a call while the library's
// other statics are being destroyed at exit.
os::NeverDestroyed<os::CriticalSection> recordLock;
std::int32_t lastCode = 0;
char lastText[FailureText::kCapacity] = {};

bool IsPrintable(unsigned char c) { return c >= 0x20 && c < 0x7f; }

std::size_t EscapedLength(unsigned char c) { return IsPrintable(c) ? 1 : 4; }

}  // namespace

void FailureText::Put(char c) noexcept {
    if (length_ + 1 >= kCapacity) return;
    text_[length_++] = c;
    text_[length_] = '\0';
}

FailureText& FailureText::Add(const char* ascii) noexcept {
    for (; ascii != nullptr && *ascii != '\0'; ++ascii) Put(*ascii);
    return *this;
}

FailureText& FailureText::Add(long long number) noexcept {
    char digits[24];
    std::size_t count = 0;
    // Digits of the magnitude, from the last; unsigned so that the lowest value has one too.
    unsigned long long rest = number < 0 ? 0ull - static_cast<unsigned long long>(number) : number;
    do {
        digits[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (number < 0) Put('-');
    while (count > 0) Put(digits[--count]);
    return *this;
}

FailureText& FailureText::AddEscaped(const char* bytes, std::size_t mostChars) noexcept {
    if (bytes == nullptr) return *this;
    const std::size_t count = std::strlen(bytes);
    std::size_t total = 0;
    for (std::size_t k = 0; k < count; ++k) total += EscapedLength(static_cast<unsigned char>(bytes[k]));
    std::size_t from = 0;
    if (total > mostChars) {
        Add("...");
        // Leave out whole bytes from the front until the rest fits beside the "...".
        while (from < count && total + 3 > mostChars) total -= EscapedLength(static_cast<unsigned char>(bytes[from++]));
    }
    static const char kHex[] = "0123456789ABCDEF";
    for (std::size_t k = from; k < count; ++k) {
        const unsigned char c = static_cast<unsigned char>(bytes[k]);
        if (IsPrintable(c)) {
            Put(static_cast<char>(c));
            continue;
        }
        Put('\\');
        Put('x');
        Put(kHex[c >> 4]);
        Put(kHex[c & 0xf]);
    }
    return *this;
}

void RecordFailure(std::int32_t code, const FailureText& text) noexcept {
    os::CriticalSectionGuard guard(*recordLock.get());
    lastCode = code;
    std::memcpy(lastText, text.Text(), std::strlen(text.Text()) + 1);
}

void ClearFailure() noexcept {
    os::CriticalSectionGuard guard(*recordLock.get());
    lastCode = 0;
    lastText[0] = '\0';
}

std::int32_t LastFailure(char* text, std::int32_t size) noexcept {
    os::CriticalSectionGuard guard(*recordLock.get());
    if (text != nullptr && size > 0) {
        std::size_t length = std::strlen(lastText);
        if (length > static_cast<std::size_t>(size) - 1) length = static_cast<std::size_t>(size) - 1;
        std::memcpy(text, lastText, length);
        text[length] = '\0';
    }
    return lastCode;
}
