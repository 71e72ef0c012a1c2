// SPDX-License-Identifier: MIT
// The responder's answer to one datagram: 200 OK to OPTIONS, 501 Not
// Implemented to any other request, nothing to ACK, responses or malformed
// datagrams. Pure text in, text out, so it can be fuzzed on its own.
#ifndef SIPSTACK_SIPREPLY_H
#define SIPSTACK_SIPREPLY_H

#include <cstddef>
#include <string>

// True with reply filled when the datagram gets an answer. The answer copies
// Via (every one, in order), From, To, Call-ID and CSeq, adds toTag to a To
// without a tag (RFC 3261, 8.2.6.2), adds "User-Agent: userAgent" unless
// userAgent is empty, and ends with "Content-Length: 0". May throw
// std::bad_alloc.
bool ReplyToDatagram(const char* data, std::size_t size, const std::string& userAgent, const std::string& toTag,
                     std::string& reply);

#endif
