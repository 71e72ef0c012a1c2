// SPDX-License-Identifier: MIT
#include "os/Sockets.h"

namespace os {

// POSIX sockets need no start-up; the calls exist so that both systems run the
// same sequence.
int SocketStartup(unsigned short /*version*/) { return 0; }

void SocketCleanup() {}

}  // namespace os
