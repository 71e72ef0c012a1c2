// SPDX-License-Identifier: MIT
#include "SipPeer.h"

#include <vector>

#include "os/Sockets.h"

namespace {
// Plays the peer's part in a SIP exchange over loopback UDP: one function builds a request,
// another sends it and waits for one datagram, a third picks a header out of the reply. This
// namespace-scope object starts sockets during static initialisation, before main runs the tests
// that bind them.
SocketsForTests socketsForTests;
}

SocketsForTests::SocketsForTests() { os::SocketStartup(0x0202); }
SocketsForTests::~SocketsForTests() { os::SocketCleanup(); }

std::string Exchange(int port, const std::string& datagram, int timeoutMs) {
    os::BoundSocket peer;
    if (!peer.Bind(os::Transport::kUdp, 0)) return std::string();
    if (peer.SendTo(datagram.data(), static_cast<int>(datagram.size()), os::LoopbackAddress(port)) < 0)
        return std::string();
    std::vector<char> buffer(65536);
    os::PeerAddress from;
    const int size = peer.ReceiveFrom(buffer.data(), static_cast<int>(buffer.size()), timeoutMs, from);
    return size > 0 ? std::string(buffer.data(), static_cast<std::size_t>(size)) : std::string();
}

std::string OptionsRequest(int port, const std::string& callId) {
    const std::string target = "127.0.0.1:" + std::to_string(port);
    return "OPTIONS sip:ua@" + target +
           " SIP/2.0\r\n"
           "Via: SIP/2.0/UDP 127.0.0.1:5999;branch=z9hG4bK-" +
           callId +
           "\r\n"
           "Max-Forwards: 70\r\n"
           "From: <sip:test@127.0.0.1>;tag=77\r\n"
           "To: <sip:ua@" +
           target +
           ">\r\n"
           "Call-ID: " +
           callId +
           "\r\n"
           "CSeq: 1 OPTIONS\r\n"
           "Accept: application/sdp\r\n"
           "Content-Length: 0\r\n\r\n";
}

std::string HeaderValue(const std::string& message, const std::string& name) {
    // The leading CRLF keeps "To" from matching inside a longer header name. The match is
    // case-sensitive and wants one space after the colon.
    const std::string key = "\r\n" + name + ": ";
    const std::size_t at = message.find(key);
    if (at == std::string::npos) return std::string();
    const std::size_t start = at + key.size();
    // With no CRLF after the value, find gives npos and the count becomes huge; substr then clips
    // it to the end of the message.
    return message.substr(start, message.find("\r\n", start) - start);
}

bool UdpPortIsFree(int port) {
    os::BoundSocket probe;
    return probe.Bind(os::Transport::kUdp, port);
}
