// SPDX-License-Identifier: MIT
// Reading one SIP datagram (RFC 3261, section 7) as far as the responder needs:
// whether it is a request, and the headers a response copies.
//
// Bounded: never reads past the datagram, limits the number of header lines,
// and takes no length from the wire except to check Content-Length against
// the bytes actually there.
#ifndef SIPSTACK_SIPMESSAGEPARSER_H
#define SIPSTACK_SIPMESSAGEPARSER_H

#include <cstddef>
#include <string>
#include <vector>

struct SipRequest {
    std::string method;
    std::vector<std::string> vias;  // every Via header value, in order
    std::string from;
    std::string to;
    std::string callId;
    std::string cseq;
};

enum class SipMessageKind { kRequest, kResponse, kMalformed };

// Header lines beyond this make the datagram malformed.
constexpr std::size_t kMaxSipHeaderLines = 128;

// Fills request when the result is kRequest (values unfolded and trimmed).
// A request lacking Via, From, To, Call-ID or CSeq, with a CSeq whose method
// differs from the request's, a control character in a header, or a body
// shorter than its Content-Length is malformed. May throw std::bad_alloc.
SipMessageKind ParseSipMessage(const char* data, std::size_t size, SipRequest& request);

#endif
