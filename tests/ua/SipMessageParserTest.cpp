// SPDX-License-Identifier: MIT
// Reading SIP datagrams and the answers built from them, without sockets.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "SipMessageParser.h"
#include "SipReply.h"

namespace {

// Feeds datagrams written as text to ParseSipMessage and ReplyToDatagram and compares the kind or
// the reply that comes back. The table tests start from one valid OPTIONS request and change a
// single thing in it, so that a wrong kind points to that change. Options, Without and ManyHeaders
// build these variants from kHeaders, which ends in a line break but lacks the empty line that
// closes the header section. The reply tests go through the same text form and look at the bytes
// of the answer.
const std::string kHeaders =
    "Via: SIP/2.0/UDP a.example;branch=z9hG4bK1\r\n"
    "From: <sip:a@a.example>;tag=1\r\n"
    "To: <sip:b@b.example>\r\n"
    "Call-ID: id-1\r\n"
    "CSeq: 5 OPTIONS\r\n";

// The default tail is the empty line that ends the headers. A case with a body passes its own
// tail, which must then begin with that empty line; an empty tail leaves the header section open.
std::string Options(const std::string& headers = kHeaders, const std::string& tail = "\r\n") {
    return "OPTIONS sip:b@b.example SIP/2.0\r\n" + headers + tail;
}

// Cuts the first place where the text occurs up to and including its line break; the + 2 takes in
// the CR and LF. The search is case-sensitive and the header must be present: otherwise erase gets
// a position past the end and throws std::out_of_range.
std::string Without(const std::string& header) {
    std::string headers = kHeaders;
    const std::size_t at = headers.find(header);
    headers.erase(at, headers.find("\r\n", at) + 2 - at);
    return headers;
}

// The text is a std::string, not a C string, because one case carries a NUL byte. The name becomes
// part of the test's name, so it must be unique and made of letters and digits.
struct Datagram {
    const char* name;
    std::string text;
    SipMessageKind kind;
};

// GoogleTest finds this overload by the argument's type and prints the short name in place of the
// whole struct.
void PrintTo(const Datagram& datagram, std::ostream* out) { *out << datagram.name; }

class SipMessageKinds : public ::testing::TestWithParam<Datagram> {};

TEST_P(SipMessageKinds, AreToldApart) {
    SipRequest request;
    EXPECT_EQ(ParseSipMessage(GetParam().text.data(), GetParam().text.size(), request), GetParam().kind);
}

std::string ManyHeaders(std::size_t extra) {
    std::string headers = kHeaders;
    for (std::size_t i = 0; i < extra; ++i) headers += "X-Pad: " + std::to_string(i) + "\r\n";
    return headers;
}

// The limit counts the empty line as well: kMaxSipHeaderLines - 6 extra headers fill it exactly,
// and one more makes the message malformed.
const std::size_t kRequiredLines = 5 + 1;  // the five headers and the empty line

// Repeated single-value headers are malformed even when both copies agree, as with CSeq and
// Content-Length, and a compact name counts as the same header: "i" repeats Call-ID.
// CutInsideALine keeps 40 bytes, the 33 of the request line and "Via: SI". NulInHeader passes the
// length 11 because a plain C string would end at the NUL. Of the wrapping lengths,
// 18446744073709551617 is 2^64 + 1 and would become 1, the size of the body "x";
// 18446744073709551616 would become 0, and 4294967297 becomes 1 in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Table, SipMessageKinds,
    ::testing::Values(
        Datagram{"Plain", Options(), SipMessageKind::kRequest},
        Datagram{"BareLineFeeds", "OPTIONS sip:b SIP/2.0\nv: x\nf: a\nt: b\ni: c\nCSeq: 1 OPTIONS\n\n",
                 SipMessageKind::kRequest},
        Datagram{"KeepAliveBefore", "\r\n\r\n" + Options(), SipMessageKind::kRequest},
        Datagram{"LowerCaseVersion", "OPTIONS sip:b sip/2.0\r\n" + kHeaders + "\r\n", SipMessageKind::kRequest},
        Datagram{"BodyAsAnnounced", Options(kHeaders + "Content-Length: 3\r\n", "\r\nabc"), SipMessageKind::kRequest},
        Datagram{"Response", "SIP/2.0 200 OK\r\n" + kHeaders + "\r\n", SipMessageKind::kResponse},
        Datagram{"Empty", "", SipMessageKind::kMalformed},
        Datagram{"OnlyLineBreaks", "\r\n\r\n", SipMessageKind::kMalformed},
        Datagram{"NoEmptyLine", Options(kHeaders, ""), SipMessageKind::kMalformed},
        Datagram{"CutInsideALine", Options().substr(0, 40), SipMessageKind::kMalformed},
        Datagram{"OtherVersion", "OPTIONS sip:b SIP/3.0\r\n" + kHeaders + "\r\n", SipMessageKind::kMalformed},
        Datagram{"DoubleSpace", "OPTIONS  sip:b SIP/2.0\r\n" + kHeaders + "\r\n", SipMessageKind::kMalformed},
        Datagram{"MethodNotAToken", "OPT<ONS sip:b SIP/2.0\r\n" + kHeaders + "\r\n", SipMessageKind::kMalformed},
        Datagram{"NoVia", Options(Without("Via")), SipMessageKind::kMalformed},
        Datagram{"NoFrom", Options(Without("From")), SipMessageKind::kMalformed},
        Datagram{"NoTo", Options(Without("To")), SipMessageKind::kMalformed},
        Datagram{"NoCallId", Options(Without("Call-ID")), SipMessageKind::kMalformed},
        Datagram{"NoCSeq", Options(Without("CSeq")), SipMessageKind::kMalformed},
        Datagram{"CSeqOfAnotherMethod", Options(Without("CSeq") + "CSeq: 5 INVITE\r\n"), SipMessageKind::kMalformed},
        Datagram{"TwoCallIds", Options(kHeaders + "i: id-2\r\n"), SipMessageKind::kMalformed},
        Datagram{"TwoFroms", Options(kHeaders + "f: <sip:c@c.example>;tag=2\r\n"), SipMessageKind::kMalformed},
        Datagram{"TwoTos", Options(kHeaders + "t: <sip:c@c.example>\r\n"), SipMessageKind::kMalformed},
        Datagram{"TwoCSeqs", Options(kHeaders + "CSeq: 5 OPTIONS\r\n"), SipMessageKind::kMalformed},
        Datagram{"TwoContentLengths", Options(kHeaders + "Content-Length: 3\r\nl: 3\r\n", "\r\nabc"),
                 SipMessageKind::kMalformed},
        Datagram{"TwoViasAreARoute", Options(kHeaders + "v: SIP/2.0/UDP c.example;branch=z9hG4bK2\r\n"),
                 SipMessageKind::kRequest},
        Datagram{"HeaderWithoutColon", Options(kHeaders + "Broken\r\n"), SipMessageKind::kMalformed},
        Datagram{"ContinuationFirst", Options(" folded\r\n" + kHeaders), SipMessageKind::kMalformed},
        Datagram{"LoneCarriageReturn", Options(kHeaders + "X-A: 1\rX-B: 2\r\n"), SipMessageKind::kMalformed},
        Datagram{"NulInHeader", Options(kHeaders + std::string("X-A: 1\0 2\r\n", 11)), SipMessageKind::kMalformed},
        Datagram{"BodyShorterThanAnnounced", Options(kHeaders + "Content-Length: 10\r\n", "\r\nabc"),
                 SipMessageKind::kMalformed},
        Datagram{"HugeContentLength", Options(kHeaders + "Content-Length: 99999999999999999999\r\n"),
                 SipMessageKind::kMalformed},
        // Lengths whose digits wrap a 64-bit (or 32-bit) count to one the
        // body would satisfy.
        Datagram{"ContentLengthWrappingToOne", Options(kHeaders + "Content-Length: 18446744073709551617\r\n", "\r\nx"),
                 SipMessageKind::kMalformed},
        Datagram{"ContentLengthWrappingToZero", Options(kHeaders + "Content-Length: 18446744073709551616\r\n"),
                 SipMessageKind::kMalformed},
        Datagram{"ContentLengthWrapping32Bits", Options(kHeaders + "l: 4294967297\r\n", "\r\nx"),
                 SipMessageKind::kMalformed},
        Datagram{"ContentLengthWithLeadingZeros", Options(kHeaders + "Content-Length: 000000003\r\n", "\r\nabc"),
                 SipMessageKind::kRequest},
        Datagram{"MostHeaderLines", Options(ManyHeaders(kMaxSipHeaderLines - kRequiredLines)),
                 SipMessageKind::kRequest},
        Datagram{"TooManyHeaderLines", Options(ManyHeaders(kMaxSipHeaderLines - kRequiredLines + 1)),
                 SipMessageKind::kMalformed}),
    [](const ::testing::TestParamInfo<Datagram>& param) { return std::string(param.param.name); });

TEST(SipReply, CopiesEveryViaInOrderAndWritesHeadersInFull) {
    // Mixes compact and full names, a Via folded over two lines and loose spacing, so that the
    // reply shows what is rewritten and what is kept.
    const std::string datagram =
        "OPTIONS sip:b SIP/2.0\r\n"
        "v: SIP/2.0/UDP first;branch=z9hG4bK1\r\n"
        "Via: SIP/2.0/UDP second;branch=z9hG4bK2,\r\n"
        "  SIP/2.0/UDP third;branch=z9hG4bK3\r\n"
        "f: <sip:a@x>;tag=1\r\n"
        "t: \"B\" <sip:b@x>;TAG=9\r\n"
        "i: call\r\n"
        "CSeq:   7   OPTIONS  \r\n"
        "l: 0\r\n\r\n";
    std::string reply;
    ASSERT_TRUE(ReplyToDatagram(datagram.data(), datagram.size(), "ua/1", "t1", reply));
    // The fold becomes one space, and both Via lines stay separate and in order. The To header
    // already has a tag, spelled TAG, so "t1" is not added: the name is matched without regard to
    // case. CSeq loses its outer spaces but keeps the three between number and method.
    EXPECT_EQ(reply,
              "SIP/2.0 200 OK\r\n"
              "Via: SIP/2.0/UDP first;branch=z9hG4bK1\r\n"
              "Via: SIP/2.0/UDP second;branch=z9hG4bK2, SIP/2.0/UDP third;branch=z9hG4bK3\r\n"
              "From: <sip:a@x>;tag=1\r\n"
              "To: \"B\" <sip:b@x>;TAG=9\r\n"
              "Call-ID: call\r\n"
              "CSeq: 7   OPTIONS\r\n"
              "User-Agent: ua/1\r\n"
              "Content-Length: 0\r\n\r\n");
}

TEST(SipReply, TagsAnUntaggedToAndOmitsAnEmptyUserAgent) {
    const std::string datagram = Options();
    std::string reply;
    ASSERT_TRUE(ReplyToDatagram(datagram.data(), datagram.size(), "", "abc", reply));
    // The line breaks on both sides make sure that the tag is added once and ends the line.
    EXPECT_NE(reply.find("\r\nTo: <sip:b@b.example>;tag=abc\r\n"), std::string::npos);
    EXPECT_EQ(reply.find("User-Agent"), std::string::npos);
}

TEST(SipReply, AnswersOtherMethodsWith501AndNeverAnswersAckOrResponses) {
    std::string reply;
    // The CSeq is replaced along with the method, since a CSeq naming another method would make
    // the request malformed and it would get no 501.
    const std::string invite = "INVITE sip:b SIP/2.0\r\n" + Without("CSeq") + "CSeq: 1 INVITE\r\n\r\n";
    ASSERT_TRUE(ReplyToDatagram(invite.data(), invite.size(), "ua", "t", reply));
    EXPECT_EQ(reply.substr(0, reply.find("\r\n")), "SIP/2.0 501 Not Implemented");

    const std::string ack = "ACK sip:b SIP/2.0\r\n" + Without("CSeq") + "CSeq: 1 ACK\r\n\r\n";
    // False means that there is nothing to send; here the ACK is well formed, so it is the method
    // that decides.
    EXPECT_FALSE(ReplyToDatagram(ack.data(), ack.size(), "ua", "t", reply));
    const std::string response = "SIP/2.0 200 OK\r\n" + kHeaders + "\r\n";
    EXPECT_FALSE(ReplyToDatagram(response.data(), response.size(), "ua", "t", reply));
}

}  // namespace
