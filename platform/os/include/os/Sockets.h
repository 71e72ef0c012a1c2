// Socket start-up and clean-up (Winsock on Windows; nothing to do on POSIX,
// but the calls are counted the same way so both behave alike).
#ifndef OS_SOCKETS_H
#define OS_SOCKETS_H

namespace os {

// version: major in the low byte, minor in the high byte (0x0101 is 1.1).
// 0 on success.
int SocketStartup(unsigned short version);
void SocketCleanup();

}  // namespace os

#endif
