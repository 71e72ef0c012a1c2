// SPDX-License-Identifier: MIT
#include "SipMessageParser.h"

#include <cstring>
#include <string_view>

namespace {

constexpr std::size_t kMaxContentLengthDigits = 9;
constexpr std::size_t kMaxCSeqDigits = 10;

bool IsTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // strchr also finds the terminating zero of its list, so a zero byte has to be excluded
    // separately.
    return std::strchr("-.!%*_+`'~", c) != nullptr && c != '\0';
}

bool IsToken(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!IsTokenChar(c)) return false;
    return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Control characters other than tab would let a copied value break the
// response's lines.
bool HasControlChar(std::string_view text) {
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up would compare below 0x20; the cast lets UTF-8
        // text through.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7f) return true;
    }
    return false;
}

// Folds ASCII letters only, so comparisons do not depend on the locale.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Splits off the next line (ended by LF, an optional CR before it dropped).
// False when no LF is left: the datagram ends inside a line.
bool NextLine(std::string_view& rest, std::string_view& line) {
    const std::size_t lf = rest.find('\n');
    // On failure neither view is changed, and the unfinished text is not handed out as a line.
    if (lf == std::string_view::npos) return false;
    line = rest.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    rest.remove_prefix(lf + 1);
    return true;
}

// Method SP Request-URI SP SIP-Version
bool ParseRequestLine(std::string_view line, std::string& method) {
    const std::size_t first = line.find(' ');
    if (first == std::string_view::npos) return false;
    const std::size_t second = line.find(' ', first + 1);
    if (second == std::string_view::npos) return false;
    const std::string_view name = line.substr(0, first);
    const std::string_view uri = line.substr(first + 1, second - first - 1);
    // The version is everything after the second space, so extra text fails the comparison below:
    // "OPTIONS sip:a SIP/2.0 x" yields "SIP/2.0 x".
    const std::string_view version = line.substr(second + 1);
    if (!IsToken(name) || uri.empty() || HasControlChar(uri) || uri.find(' ') != std::string_view::npos) return false;
    if (!EqualsNoCase(version, "SIP/2.0")) return false;
    method.assign(name.data(), name.size());
    return true;
}

// CSeq: 1*DIGIT LWS Method, with the request's method.
bool IsValidCSeq(std::string_view value, std::string_view method) {
    std::size_t digits = 0;
    while (digits < value.size() && IsDigit(value[digits])) ++digits;
    // Bounds the digit run only; the number is kept as text and not converted.
    if (digits == 0 || digits > kMaxCSeqDigits) return false;
    std::string_view rest = value.substr(digits);
    if (rest.empty() || !IsBlank(rest.front())) return false;
    // Compared with case, as SIP methods are case-sensitive. For "42 INVITE" two digits are
    // skipped and " INVITE" is trimmed to "INVITE".
    return Trim(rest) == method;
}

bool ParseContentLength(std::string_view value, std::size_t& length) {
    // Nine digits reach at most 999999999, which fits a 32-bit size_t, so the sum below cannot
    // overflow. "142" builds up as 1, 14, 142.
    if (value.empty() || value.size() > kMaxContentLengthDigits) return false;
    length = 0;
    for (char c : value) {
        if (!IsDigit(c)) return false;
        length = length * 10 + static_cast<std::size_t>(c - '0');
    }
    return true;
}

// One header as read: the name as written and the unfolded value.
struct HeaderField {
    // A view into the datagram, while the value is a copy because folded lines are joined into it.
    std::string_view name;
    std::string value;
};

// Stores a header the responder needs; false for a duplicate that must be single.
bool Store(const HeaderField& field, SipRequest& request, bool& haveLength, std::size_t& contentLength) {
    const std::string_view name = field.name;
    // An empty slot means the header has not been seen. That works because an empty value is
    // refused, so a second occurrence always finds the slot filled.
    auto single = [&field](std::string& slot) {
        if (!slot.empty()) return false;
        slot = field.value;
        return !slot.empty();
    };
    // Each of these headers but CSeq also has a one-letter compact form. Via may repeat, and its
    // order is kept because a response must return the values in the order received.
    if (EqualsNoCase(name, "Via") || EqualsNoCase(name, "v")) {
        if (field.value.empty()) return false;
        request.vias.push_back(field.value);
        return true;
    }
    if (EqualsNoCase(name, "From") || EqualsNoCase(name, "f")) return single(request.from);
    if (EqualsNoCase(name, "To") || EqualsNoCase(name, "t")) return single(request.to);
    if (EqualsNoCase(name, "Call-ID") || EqualsNoCase(name, "i")) return single(request.callId);
    if (EqualsNoCase(name, "CSeq")) return single(request.cseq);
    if (EqualsNoCase(name, "Content-Length") || EqualsNoCase(name, "l")) {
        // A separate flag is needed because zero is a valid length and cannot mark the header as
        // absent.
        if (haveLength) return false;
        haveLength = true;
        return ParseContentLength(field.value, contentLength);
    }
    // Other headers are accepted and dropped, whatever their value.
    return true;
}

}  // namespace

SipMessageKind ParseSipMessage(const char* data, std::size_t size, SipRequest& request) {
    // Clears values from an earlier call. Later failures may leave the request partly filled, so
    // it is meaningful only with kRequest.
    request = SipRequest();
    if (data == nullptr) return SipMessageKind::kMalformed;
    std::string_view rest(data, size);

    // Keep-alive line breaks may come before the start line.
    while (!rest.empty() && (rest.front() == '\r' || rest.front() == '\n')) rest.remove_prefix(1);

    std::string_view line;
    if (!NextLine(rest, line)) return SipMessageKind::kMalformed;
    // Tested before the request line is parsed, because a status line such as "SIP/2.0 200 OK"
    // would fail there and count as malformed. The headers of a response are not examined.
    if (line.size() >= 4 && EqualsNoCase(line.substr(0, 4), "SIP/")) return SipMessageKind::kResponse;
    if (!ParseRequestLine(line, request.method)) return SipMessageKind::kMalformed;

    bool haveLength = false;
    std::size_t contentLength = 0;
    std::size_t lines = 0;
    HeaderField field;
    bool open = false;  // field holds a header not yet stored
    for (;;) {
        if (!NextLine(rest, line)) return SipMessageKind::kMalformed;  // no empty line before the end
        // Folded lines and the closing empty line count too.
        if (++lines > kMaxSipHeaderLines) return SipMessageKind::kMalformed;
        if (line.empty()) break;
        if (HasControlChar(line)) return SipMessageKind::kMalformed;
        if (IsBlank(line.front())) {
            // A folded continuation of the previous header.
            if (!open) return SipMessageKind::kMalformed;
            const std::string_view more = Trim(line);
            // A line of blanks alone is not empty, so it lands here and adds nothing instead of
            // ending the headers. A value "a" continued by "  b" becomes "a b".
            if (!more.empty()) {
                if (!field.value.empty()) field.value += ' ';
                field.value.append(more.data(), more.size());
            }
            continue;
        }
        // A new header name proves the previous header complete, so it is stored before field is
        // overwritten.
        if (open && !Store(field, request, haveLength, contentLength)) return SipMessageKind::kMalformed;
        // Splits at the first colon only, since values contain colons too: "To: sip:a@b" gives
        // "To" and "sip:a@b".
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return SipMessageKind::kMalformed;
        field.name = Trim(line.substr(0, colon));
        if (!IsToken(field.name)) return SipMessageKind::kMalformed;
        const std::string_view value = Trim(line.substr(colon + 1));
        field.value.assign(value.data(), value.size());
        open = true;
    }
    // The last header has no successor to trigger its storing, so it is stored here, before its
    // Content-Length or other value is used.
    if (open && !Store(field, request, haveLength, contentLength)) return SipMessageKind::kMalformed;

    // The body is what remains; a shorter one than announced was cut in transit.
    if (haveLength && contentLength > rest.size()) return SipMessageKind::kMalformed;
    // Absent headers are still empty strings here. CSeq is checked only now, when it has surely
    // been read if present, against the method from the request line.
    if (request.vias.empty() || request.from.empty() || request.to.empty() || request.callId.empty() ||
        !IsValidCSeq(request.cseq, request.method))
        return SipMessageKind::kMalformed;
    return SipMessageKind::kRequest;
}
