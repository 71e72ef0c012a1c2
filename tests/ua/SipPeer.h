// SPDX-License-Identifier: MIT
// The test's side of a SIP exchange over UDP on the loopback interface, and
// small helpers around ports.
#ifndef TESTS_UA_SIPPEER_H
#define TESTS_UA_SIPPEER_H

#include <ostream>
#include <string>

#include "FreePort.h"
#include "os/BoundSocket.h"

// Sends datagram from a fresh socket to 127.0.0.1:port and returns the first
// answer within timeoutMs, or an empty text.
std::string Exchange(int port, const std::string& datagram, int timeoutMs = 5000);

// An OPTIONS request to port with the given Call-ID.
std::string OptionsRequest(int port, const std::string& callId);

// The value of the first header named name in a message, or empty.
std::string HeaderValue(const std::string& message, const std::string& name);

// True when a UDP socket can be bound to port on all interfaces right now.
bool UdpPortIsFree(int port);

namespace os {
// Names the transport in test names and messages.
inline void PrintTo(Transport transport, std::ostream* out) { *out << (transport == Transport::kUdp ? "UDP" : "TCP"); }
}  // namespace os

// Starts sockets for the life of the test program (Winsock needs it).
struct SocketsForTests {
    SocketsForTests();
    ~SocketsForTests();
};

#endif
