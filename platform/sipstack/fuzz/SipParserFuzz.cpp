// SPDX-License-Identifier: MIT
// libFuzzer target: any datagram through the parser and the reply builder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "SipReply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string reply;
    if (ReplyToDatagram(reinterpret_cast<const char*>(data), size, "ua", "0a1b2c3d", reply)) {
        // A reply is one status line and headers, closed by an empty line, and
        // never longer than the datagram plus the few lines the responder adds.
        if (reply.compare(0, 8, "SIP/2.0 ") != 0) __builtin_trap();
        if (reply.size() < 4 || reply.compare(reply.size() - 4, 4, "\r\n\r\n") != 0) __builtin_trap();
        if (reply.find("\r\n\r\n") != reply.size() - 4) __builtin_trap();
        if (reply.size() > 2 * size + 256) __builtin_trap();
    }
    return 0;
}
