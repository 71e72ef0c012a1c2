// SPDX-License-Identifier: MIT
#include "os/BoundSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace os {

static_assert(sizeof(sockaddr_in) <= sizeof(PeerAddress::storage), "PeerAddress too small");

namespace {
int Fd(std::uintptr_t handle) { return static_cast<int>(handle); }
}  // namespace

bool BoundSocket::Bind(Transport transport, int port) {
    Close();
    if (port < 0 || port > 65535) return false;
    // Close-on-exec from the start: a program the host starts must not keep
    // the port, or receive its datagrams, after we let it go.
    const int fd = socket(AF_INET, (transport == Transport::kUdp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return false;
    }
    handle_ = static_cast<std::uintptr_t>(fd);
    return true;
}

void BoundSocket::Close() {
    if (handle_ == kNoSocket) return;
    close(Fd(handle_));
    handle_ = kNoSocket;
}

int BoundSocket::LocalPort() const {
    if (handle_ == kNoSocket) return -1;
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    if (getsockname(Fd(handle_), reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
    return ntohs(address.sin_port);
}

int BoundSocket::ReceiveFrom(char* buffer, int capacity, int timeoutMs, PeerAddress& from) {
    if (handle_ == kNoSocket || capacity <= 0) return -1;
    pollfd waiting{};
    waiting.fd = Fd(handle_);
    waiting.events = POLLIN;
    int ready;
    // A signal restarts the wait with the full timeoutMs; a negative timeoutMs waits without
    // limit.
    do {
        ready = poll(&waiting, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return -1;
    if (ready == 0) return 0;
    socklen_t length = sizeof(from.storage);
    const ssize_t received = recvfrom(Fd(handle_), buffer, static_cast<std::size_t>(capacity), 0,
                                      reinterpret_cast<sockaddr*>(from.storage), &length);
    // An interrupted receive counts as nothing received, like a timeout, so the caller can simply
    // ask again.
    if (received < 0) return errno == EAGAIN || errno == EINTR ? 0 : -1;
    from.length = static_cast<int>(length);
    // An empty datagram also gives 0, but with from filled in.
    return static_cast<int>(received);
}

int BoundSocket::SendTo(const char* data, int size, const PeerAddress& to) {
    if (handle_ == kNoSocket || size < 0 || to.length <= 0) return -1;
    const ssize_t sent = sendto(Fd(handle_), data, static_cast<std::size_t>(size), 0,
                                reinterpret_cast<const sockaddr*>(to.storage), static_cast<socklen_t>(to.length));
    return sent < 0 ? -1 : static_cast<int>(sent);
}

PeerAddress LoopbackAddress(int port) {
    PeerAddress peer;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    std::memcpy(peer.storage, &address, sizeof(address));
    // SendTo refuses an address whose length is not positive.
    peer.length = sizeof(address);
    return peer;
}

}  // namespace os
