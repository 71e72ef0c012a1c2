// SPDX-License-Identifier: MIT
// Socket start-up and clean-up (Winsock on Windows; nothing to do on POSIX,
// where the calls exist so that both systems run the same sequence).
#ifndef OS_SOCKETS_H
#define OS_SOCKETS_H

namespace os {

// version: major in the low byte, minor in the high byte (0x0101 is 1.1).
// 0 on success.
int SocketStartup(unsigned short version);
void SocketCleanup();

}  // namespace os

#endif
