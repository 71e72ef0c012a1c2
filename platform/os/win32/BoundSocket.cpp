// SPDX-License-Identifier: MIT
#include "os/BoundSocket.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mswsock.h>

#include <cstring>

namespace os {

static_assert(sizeof(sockaddr_in) <= sizeof(PeerAddress::storage), "PeerAddress too small");
static_assert(sizeof(SOCKET) == sizeof(std::uintptr_t), "SOCKET must fit the handle");

namespace {
SOCKET Native(std::uintptr_t handle) { return static_cast<SOCKET>(handle); }

// Sockets are inheritable by default: a program the host starts with
// inherited handles would keep the port, and receive its datagrams, after we
// let it go. Systems before Windows 7 SP1 refuse the flag; there the handle's
// inherit bit is cleared instead.
SOCKET NonInheritableSocket(Transport transport) {
    const int type = transport == Transport::kUdp ? SOCK_DGRAM : SOCK_STREAM;
    const int protocol = transport == Transport::kUdp ? IPPROTO_UDP : IPPROTO_TCP;
    SOCKET s = WSASocketW(AF_INET, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s != INVALID_SOCKET || WSAGetLastError() != WSAEINVAL) return s;
    s = WSASocketW(AF_INET, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED);
    if (s == INVALID_SOCKET) return s;
    if (!SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0)) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}
}  // namespace

bool BoundSocket::Bind(Transport transport, int port) {
    Close();
    if (port < 0 || port > 65535) return false;
    const SOCKET s = NonInheritableSocket(transport);
    if (s == INVALID_SOCKET) return false;
    // Without this a socket that set SO_REUSEADDR elsewhere could share the port.
    BOOL exclusive = TRUE;
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof(exclusive));
    if (transport == Transport::kUdp) {
        // A port-unreachable answer to an earlier send would otherwise fail
        // the next recvfrom with WSAECONNRESET.
        BOOL report = FALSE;
        DWORD returned = 0;
        WSAIoctl(s, SIO_UDP_CONNRESET, &report, sizeof(report), nullptr, 0, &returned, nullptr, nullptr);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<u_short>(port));
    if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        closesocket(s);
        return false;
    }
    handle_ = static_cast<std::uintptr_t>(s);
    return true;
}

void BoundSocket::Close() {
    if (handle_ == kNoSocket) return;
    closesocket(Native(handle_));
    handle_ = kNoSocket;
}

int BoundSocket::LocalPort() const {
    if (handle_ == kNoSocket) return -1;
    sockaddr_in address{};
    int length = sizeof(address);
    if (getsockname(Native(handle_), reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
    return ntohs(address.sin_port);
}

// Waits up to timeoutMs for data, or without limit when it is negative. A result of 0 can mean a
// timeout, an empty datagram or a connection reset; from is filled in only when recvfrom delivered
// something.
int BoundSocket::ReceiveFrom(char* buffer, int capacity, int timeoutMs, PeerAddress& from) {
    if (handle_ == kNoSocket || capacity <= 0) return -1;
    WSAPOLLFD waiting{};
    waiting.fd = Native(handle_);
    waiting.events = POLLRDNORM;
    const int ready = WSAPoll(&waiting, 1, timeoutMs);
    if (ready < 0) return -1;
    if (ready == 0) return 0;
    int length = sizeof(from.storage);
    const int received =
        recvfrom(Native(handle_), buffer, capacity, 0, reinterpret_cast<sockaddr*>(from.storage), &length);
    if (received == SOCKET_ERROR) {
        // A datagram larger than the buffer arrives cut to it.
        if (WSAGetLastError() == WSAEMSGSIZE) {
            // The sender's address is filled in even for a cut datagram. With a capacity of 512, a
            // 600-byte datagram returns 512, the same as one that fits exactly.
            from.length = length;
            return capacity;
        }
        return WSAGetLastError() == WSAECONNRESET ? 0 : -1;
    }
    from.length = length;
    return received;
}

// A length of zero or less marks an address that was never filled in, so it is refused before
// Winsock sees it.
int BoundSocket::SendTo(const char* data, int size, const PeerAddress& to) {
    if (handle_ == kNoSocket || size < 0 || to.length <= 0) return -1;
    const int sent = sendto(Native(handle_), data, size, 0, reinterpret_cast<const sockaddr*>(to.storage), to.length);
    return sent == SOCKET_ERROR ? -1 : sent;
}

PeerAddress LoopbackAddress(int port) {
    PeerAddress peer;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    // Copied as bytes because storage is a raw buffer; the static_assert above guarantees that a
    // sockaddr_in fits in it.
    std::memcpy(peer.storage, &address, sizeof(address));
    peer.length = sizeof(address);
    return peer;
}

}  // namespace os
