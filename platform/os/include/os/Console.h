// SPDX-License-Identifier: MIT
// The console, for texts meant for people.
#ifndef OS_CONSOLE_H
#define OS_CONSOLE_H

namespace os {

// Makes the console show UTF-8 output as text. Nothing to do on POSIX, where
// terminals take UTF-8; on Windows the console is switched to code page 65001.
void UseUtf8Console();

}  // namespace os

#endif
