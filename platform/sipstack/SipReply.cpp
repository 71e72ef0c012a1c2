// SPDX-License-Identifier: MIT
#include "SipReply.h"

#include "SipMessageParser.h"

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the To value carries a tag parameter. Parameters follow the URI: after
// the closing '>' of a name-addr, or anywhere in a bare addr-spec.
bool HasTag(const std::string& to) {
    const std::size_t close = to.rfind('>');
    const std::size_t from = close == std::string::npos ? 0 : close + 1;
    for (std::size_t semicolon = to.find(';', from); semicolon != std::string::npos;
         semicolon = to.find(';', semicolon + 1)) {
        std::size_t at = semicolon + 1;
        while (at < to.size() && (to[at] == ' ' || to[at] == '\t')) ++at;
        // The scan never passes to.size(), so the subtraction cannot wrap; for "<sip:a@b>;tag=x"
        // at is 10 and 5 characters remain.
        if (to.size() - at >= 3 && Lower(to[at]) == 't' && Lower(to[at + 1]) == 'a' && Lower(to[at + 2]) == 'g') {
            at += 3;
            while (at < to.size() && (to[at] == ' ' || to[at] == '\t')) ++at;
            // Requiring '=' here keeps a longer name such as ";tagged=1" from counting as a tag.
            if (at < to.size() && to[at] == '=') return true;
        }
    }
    return false;
}

void AddHeader(std::string& reply, const char* name, const std::string& value) {
    reply += name;
    reply += ": ";
    reply += value;
    reply += "\r\n";
}

}  // namespace

bool ReplyToDatagram(const char* data, std::size_t size, const std::string& userAgent, const std::string& toTag,
                     std::string& reply) {
    SipRequest request;
    if (ParseSipMessage(data, size, request) != SipMessageKind::kRequest) return false;
    // An ACK is never answered.
    if (request.method == "ACK") return false;

    reply = request.method == "OPTIONS" ? "SIP/2.0 200 OK\r\n" : "SIP/2.0 501 Not Implemented\r\n";
    for (const std::string& via : request.vias) AddHeader(reply, "Via", via);
    AddHeader(reply, "From", request.from);
    // The || binds tighter than ?:, so an existing tag or an empty toTag leaves To as received.
    AddHeader(reply, "To", HasTag(request.to) || toTag.empty() ? request.to : request.to + ";tag=" + toTag);
    AddHeader(reply, "Call-ID", request.callId);
    AddHeader(reply, "CSeq", request.cseq);
    if (!userAgent.empty()) AddHeader(reply, "User-Agent", userAgent);
    reply += "Content-Length: 0\r\n\r\n";
    return true;
}
