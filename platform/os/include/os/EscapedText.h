// SPDX-License-Identifier: MIT
// Text from outside (a file name, a value, a system's message) placed inside
// one line that people read: a log line, a trace line, a terminal. Control
// characters would end the line early or drive the terminal, so that the
// text could pass for lines of its own; they are written as escapes instead.
#ifndef OS_ESCAPEDTEXT_H
#define OS_ESCAPEDTEXT_H

#include <string>

namespace os {

// Appends text with each control character escaped: \n, \r, \t, and \xHH for
// the others (0x00-0x1F and 0x7F). Every other byte, 0x80 and above included,
// passes as it is, so GBK and UTF-8 names stay readable. Throws bad_alloc.
void AppendEscaped(std::string& line, const std::string& text);
// The same as a new text.
std::string Escaped(const std::string& text);

}  // namespace os

#endif
