// SPDX-License-Identifier: MIT
// A socket bound to a local port on all IPv4 interfaces: enough for probing
// whether a port is free and for a small datagram responder.
//
// Binding never sets address reuse, so a port that another socket holds (in
// this process or another) is seen as taken. On Windows the caller must have
// started Winsock (SocketStartup) before Bind. Not thread-safe: one owner
// thread, except that Close must not race a ReceiveFrom.
#ifndef OS_BOUNDSOCKET_H
#define OS_BOUNDSOCKET_H

#include <cstdint>

namespace os {

enum class Transport { kUdp, kTcp };

// An IPv4 address and port as the system stores it (sockaddr_in).
struct PeerAddress {
    alignas(8) unsigned char storage[16];
    int length = 0;
};

class BoundSocket {
public:
    BoundSocket() = default;
    ~BoundSocket() { Close(); }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;

    // Opens a socket of this transport and binds it to port (0: any free one)
    // on all interfaces. A TCP socket is bound only, never listening. False
    // when the port is out of range, taken or no socket can be had; the
    // object is then closed.
    bool Bind(Transport transport, int port);
    bool IsOpen() const { return handle_ != kNoSocket; }
    void Close();

    // The bound port, or -1.
    int LocalPort() const;

    // Waits up to timeoutMs for one datagram and copies at most capacity
    // bytes of it (the rest is discarded). The datagram's size as copied,
    // 0 on timeout, -1 on error.
    int ReceiveFrom(char* buffer, int capacity, int timeoutMs, PeerAddress& from);
    // Sends one datagram; its size, or -1.
    int SendTo(const char* data, int size, const PeerAddress& to);

private:
    static constexpr std::uintptr_t kNoSocket = ~static_cast<std::uintptr_t>(0);
    std::uintptr_t handle_ = kNoSocket;
};

// 127.0.0.1 with the given port.
PeerAddress LoopbackAddress(int port);

}  // namespace os

#endif
