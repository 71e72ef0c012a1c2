// SPDX-License-Identifier: MIT
#include "os/Sockets.h"

#include <winsock2.h>

namespace os {

int SocketStartup(unsigned short version) {
    WSADATA data;
    return WSAStartup(version, &data);
}

void SocketCleanup() { WSACleanup(); }

}  // namespace os
