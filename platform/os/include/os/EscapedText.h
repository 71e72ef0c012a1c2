// SPDX-License-Identifier: MIT
// Text from outside (a file name, a value, a system's message) placed inside
// one line that people or programs read: a log line, a trace line, a
// terminal, a line of JSON. The one home of how such text is escaped.
//
// What never reaches a line as it is: a control character or line break of
// any kind (C0, DEL, the C1 controls U+0080-U+009F with NEL U+0085, the line
// and paragraph separators U+2028 and U+2029), which would end the line for a
// reader that splits lines the Unicode way or drive a terminal, and a byte
// that is no part of a valid character of the text's encoding. Every valid
// printable character stays as it is.
//
// The text's encoding is the host's narrow one (TextEncoding.h: UTF-8 on
// POSIX, the ANSI code page on Windows). The escapes: \n, \r and \t for those
// three; \xHH (two upper-case hex digits) for each byte of any other control
// character, and for each byte that belongs to no valid character.
#ifndef OS_ESCAPEDTEXT_H
#define OS_ESCAPEDTEXT_H

#include <cstddef>
#include <string>

namespace os {

// The characters that are escaped wherever they come from.
bool IsControlOrLineBreak(char32_t codePoint) noexcept;

enum class Escape {
    kControls,  // the controls and invalid bytes; the text stays in its encoding
    // Every byte outside printable ASCII as \xHH, none by name: the text
    // becomes plain printable ASCII.
    kAllButAscii,
};

// The longest escaped form of one character: four bytes as \xHH each.
constexpr std::size_t kMostEscapedBytes = 16;
// Escapes the character (or the byte that begins no character) at the start
// of text, size > 0 bytes: its shown form goes to shown (shownLength bytes),
// and the result is how many bytes of text it took. Needs no memory.
std::size_t EscapeNext(const char* text, std::size_t size, Escape escape, char (&shown)[kMostEscapedBytes],
                       std::size_t& shownLength) noexcept;

// Appends one byte as \xHH (a byte that no conversion could read). Throws bad_alloc.
void AppendEscapedByte(std::string& line, unsigned char byte);

// Appends text, escaped, in its own encoding (Escape::kControls). Throws bad_alloc.
void AppendEscaped(std::string& line, const std::string& text);
// The same as a new text.
std::string Escaped(const std::string& text);

// For a program whose output is UTF-8 (the host program's lines): text that
// is well-formed UTF-8 is taken as UTF-8, other text as the host's narrow
// encoding, converted; escaped as above. The result is always valid UTF-8.
std::string EscapedUtf8(const std::string& text);

// Appends text as a JSON string, quotes included: always valid UTF-8, the text read
// as EscapedUtf8 reads it. Every valid character is the character
// itself (JSON's own escapes for '"', '\\' and the controls and line breaks
// above, \u0085 and \u2028 among them). A byte that belongs to no character
// becomes the four characters \xHH of the string, and a backslash of the
// text that comes right before an 'x', another backslash or such a byte
// becomes two, so that the bytes come back exactly: parse the JSON, then
// from left to right turn "\\" into one backslash and "\xHH" into its byte.
void AppendJsonString(std::string& json, const std::string& text);

}  // namespace os

#endif
