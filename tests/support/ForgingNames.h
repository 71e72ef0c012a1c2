// SPDX-License-Identifier: MIT
// File names that would end a line early, forge a line of their own or drive a
// terminal, and the checks that a line carrying one stays one clean line.
#ifndef TESTS_SUPPORT_FORGINGNAMES_H
#define TESTS_SUPPORT_FORGINGNAMES_H

#include <string>
#include <vector>

struct ForgingName {
    const char* what;
    std::string name;
    // As an escaped line shows it on POSIX, where names are UTF-8.
    std::string shown;
    // The name is plain ASCII: Windows shows it the same way, whatever its code page.
    bool ascii;
};

// C0 controls and a forged line, GBK and UTF-8 names, the Unicode line breaks
// (NEL, U+2028, U+2029), C1 controls in UTF-8 and as lone bytes, an overlong
// form, a lone continuation byte and backslashes.
const std::vector<ForgingName>& ForgingNames();

// True when text reads as one line to any reader, Python's splitlines()
// included: every byte is part of a well-formed character (UTF-8, or the
// host's narrow encoding when narrow), and none is a control character or a
// line break (C0, DEL, C1 with NEL, U+2028, U+2029).
bool IsOneCleanLine(const std::string& text, bool narrow = false);

// The value of the string field name in a line of JSON, JSON's escapes
// undone (\uXXXX to UTF-8, surrogate pairs joined); false when the line has
// no such field or the string is not well-formed.
bool JsonStringField(const std::string& line, const std::string& name, std::string& value);
// The bytes of a text from outside given back from its JSON string, as
// docs/HOST-PROGRAM.md says: "\\" is one backslash, "\xHH" the byte HH.
std::string BytesOfJsonText(const std::string& value);

#endif
