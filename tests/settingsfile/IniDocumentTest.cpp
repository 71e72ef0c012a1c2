// SPDX-License-Identifier: MIT
// The INI reader and line editor on texts in memory.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "IniDocument.h"
#include "Utf16Bytes.h"

namespace {

// These tests run IniDocument on strings in memory and compare whole texts byte for byte. Table
// rows drive single reads through Find and single edits through Set, with a fresh document for
// each row, so no state passes from one row to the next. The batch test takes the result of
// repeated Set calls as its reference and holds SetAll, WouldChange and PlanAll with MakePlanned
// to it. The last tests ask FindKeys for several keys at once, amid many near misses, and two of
// them check its answers against Find as well.
struct ReadCase {
    const char* what;
    std::string text;
    const char* section;
    const char* key;
    bool found;
    // Read only when found is true; for a key that is not found the loop expects the caller's
    // string to be unchanged, so the "" in those rows is a filler.
    const char* value;
};

TEST(IniDocumentRead, FollowsTheProfileDialect) {
    // The last ']' on the line ends a section name: "[S ] ]" therefore names "S ]" and not S,
    // while in "[ S ] note" the only bracket is the last and the name is S. Names such as "\x81"
    // "a" are written as two literals because 'a' is a hex digit and would otherwise be taken into
    // the escape.
    const ReadCase cases[] = {
        {"plain", "[S]\r\nk=v\r\n", "S", "k", true, "v"},
        {"names ignore ASCII case", "[bASEmGR]\nPORT=1\n", "BaseMgr", "port", true, "1"},
        {"blanks around name and value", "  [S]  \n \t k \t=  v w \t\n", "S", "k", true, "v w"},
        {"requested names are trimmed too", "[S]\nk=v\n", " S ", " k", true, "v"},
        {"blanks inside the brackets are trimmed", "[ S ]\nk=v\n", "S", "k", true, "v"},
        {"every blank inside the brackets", "[\t\v S\f\x1a]\nk=v\n", "S", "k", true, "v"},
        {"blanks inside a name stay", "[Base Mgr]\nk=v\n[BaseMgr]\nk=w\n", "BaseMgr", "k", true, "w"},
        {"a bracket after the blanks belongs to the name", "[S ] ]\nk=v\n", "S", "k", false, ""},
        {"text after the last bracket is no name", "[ S ] note\nk=v\n", "S", "k", true, "v"},
        {"section runs to the last bracket", "[a]b]\nk=v\n", "a]b", "k", true, "v"},
        {"first '=' splits", "[S]\nk=a=b\n", "S", "k", true, "a=b"},
        {"no inline comments", "[S]\nk=v ; note\n", "S", "k", true, "v ; note"},
        {"comment line is no key", "[S]\n;k=v\n", "S", ";k", false, ""},
        {"line without '=' is an empty key", "[S]\nflag\n", "S", "flag", true, ""},
        {"empty value", "[S]\nk=\n", "S", "k", true, ""},
        {"double quotes dropped", "[S]\nk=\" v \"\n", "S", "k", true, " v "},
        {"single quotes dropped", "[S]\nk='v'\n", "S", "k", true, "v"},
        {"unmatched quotes kept", "[S]\nk=\"v'\n", "S", "k", true, "\"v'"},
        {"lone quote kept", "[S]\nk=\"\n", "S", "k", true, "\""},
        {"first section of a name only", "[S]\na=1\n[s]\nb=2\n", "S", "b", false, ""},
        {"first key of a name", "[S]\nk=1\nK=2\n", "S", "k", true, "1"},
        {"key of another section", "[A]\nk=1\n[B]\nj=2\n", "B", "k", false, ""},
        {"keys before any section", "k=1\n[S]\n", "S", "k", false, ""},
        {"lone CR ends a line", "[S]\rk=v\rj=w", "S", "j", true, "w"},
        {"UTF-8 mark before the first section", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", true, "v"},
        {"bytes pass through", "[S]\nk=\xD6\xD0\xCE\xC4\n", "S", "k", true, "\xD6\xD0\xCE\xC4"},
        {"double-byte trail bytes are not folded",
         "[S]\n\x81"
         "a=1\n",
         "S",
         "\x81"
         "A",
         false, ""},
        {"double-byte name matches itself",
         "[S]\n\x81"
         "a=1\n",
         "S",
         "\x81"
         "a",
         true, "1"},
        {"header without bracket is a key", "[S\nk=v\n", "[S", "k", false, ""},
        // Names compared several bytes at a time: letters in either case,
        // everything else exactly, and nothing past the text's end.
        {"a key one letter off before ours", "[S]\nSIPLocalPorX=1\nSIPLocXlPort=2\nsiplocalport=3\n", "S",
         "SIPLocalPort", true, "3"},
        {"a section one letter off before ours", "[BaseMgrSettinX]\nk=1\n[BASEMGRSETTING]\nk=2\n", "BaseMgrSetting",
         "k", true, "2"},
        {"a key of sixteen letters in other cases", "[S]\nrtpLOCALportbasX=6\nrtpLOCALportbasE=7\n", "S",
         "RTPLocalPortBase", true, "7"},
        {"'@' is not '`' in another case", "[S]\nkey@=1\nkey`=2\n", "S", "key`", true, "2"},
        {"'[' is not '{' in another case", "[S]\nLongerKey[=1\nLongerKey{=2\n", "S", "LongerKey{", true, "2"},
        {"a name cut by the end of the text", "[S]\nSIPLocalPor", "S", "SIPLocalPort", false, ""},
        {"a section name cut by the end of the text", "[BaseMgrSettin", "BaseMgrSetting", "k", false, ""},
        {"empty text", "", "S", "k", false, ""},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const IniDocument document(c.text);
        // A start value that no row expects tells "found but empty" from "not found": "k=" must
        // turn it into an empty string, while a missing key must leave it as it is.
        std::string value = "untouched";
        EXPECT_EQ(document.Find(c.section, c.key, value), c.found);
        EXPECT_EQ(value, c.found ? c.value : "untouched");
        EXPECT_EQ(document.Bytes(), c.text) << "reading changes no byte";
    }
}

// The value is what a caller means, without any quotes that the editor adds, so it can be compared
// with what Find returns; after is the complete text, so a stray change elsewhere in it fails the
// row too.
struct EditCase {
    const char* what;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

TEST(IniDocumentEdit, ChangesOnlyTheKeysLineOrAddsAtTheEndOfItsSection) {
    // A new key goes right after the section's last key, so in the row with "; about B" that
    // comment stays next to [B]. An unterminated last line must get its line end first, or "k=1"
    // and "[B]" would run together as "k=1[B]". Quotes are added where reading would alter the
    // value: " x " would lose its blanks and 'x' its quotes, and the reader takes off just the one
    // outer pair.
    const EditCase cases[] = {
        {"value replaced, spelling and blanks kept", "; c\r\n[s]\r\n  PORT = 1  \r\nx=y\r\n", "S", "port", "22",
         "; c\r\n[s]\r\n  PORT = 22  \r\nx=y\r\n"},
        {"key without '=' gets one", "[S]\nflag\nz=1\n", "S", "flag", "on", "[S]\nflag=on\nz=1\n"},
        {"new key after the last key, before trailing blanks and comments", "[A]\nk=1\n\n; about B\n[B]\nj=2\n", "A",
         "n", "5", "[A]\nk=1\nn=5\n\n; about B\n[B]\nj=2\n"},
        {"new key in a section with blanks in its brackets", "[ A ]\nk=1\n[A]\n", "A", "n", "5",
         "[ A ]\nk=1\nn=5\n[A]\n"},
        {"new key in a section without keys", "[A]\n; none yet\n[B]\n", "A", "n", "5", "[A]\nn=5\n; none yet\n[B]\n"},
        {"new key after an unterminated last line", "[A]\nk=1", "A", "n", "5", "[A]\nk=1\nn=5\n"},
        {"new section at the end, LF file stays LF", "[A]\nk=1\n", "B", "n", "5", "[A]\nk=1\n[B]\nn=5\n"},
        {"new section after an unterminated line", "[A]\r\nk=1", "B", "n", "5", "[A]\r\nk=1\r\n[B]\r\nn=5\r\n"},
        {"empty text gets CR LF", "", "B", "n", "5", "[B]\r\nn=5\r\n"},
        {"UTF-8 mark alone is kept", "\xEF\xBB\xBF", "B", "n", "5", "\xEF\xBB\xBF[B]\r\nn=5\r\n"},
        {"names are written trimmed", "", " B ", " n ", "5", "[B]\r\nn=5\r\n"},
        {"a duplicate later section is never touched", "[A]\nk=1\n[a]\nn=2\n", "A", "n", "5",
         "[A]\nk=1\nn=5\n[a]\nn=2\n"},
        {"value that would be trimmed is quoted", "", "B", "n", " x ", "[B]\r\nn=\" x \"\r\n"},
        {"value that would lose its quotes is quoted", "", "B", "n", "'x'", "[B]\r\nn=\"'x'\"\r\n"},
        {"line with CR only keeps it", "[A]\rk=1\r", "A", "k", "2", "[A]\rk=2\r"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        IniDocument document(c.before);
        // Each row has to change something, as this line accepts no other result; edits that leave
        // the text alone belong in SameValueChangesNothing.
        EXPECT_EQ(document.Set(c.section, c.key, c.value), IniDocument::SetResult::kChanged);
        EXPECT_EQ(document.Bytes(), c.after);
        std::string value;
        // Reading from the document that was just edited, and not from a new one built on its
        // bytes, also shows that its view of the lines followed the edit.
        EXPECT_TRUE(document.Find(c.section, c.key, value));
        EXPECT_EQ(value, c.value) << "what was written reads back";
    }
}

TEST(IniDocumentEdit, SameValueChangesNothing) {
    IniDocument document("[S]\nk = \"v\"\nj=\n");
    // The stored line reads as v without quotes, so a value that has quotes of its own is a new
    // one, and K finds k although the case differs.
    EXPECT_EQ(document.Set("S", "K", "\"v\""), IniDocument::SetResult::kChanged) << "raw text differs";
    IniDocument same("[S]\nk = v\nj=\n");
    EXPECT_EQ(same.Set("s", "k", "v"), IniDocument::SetResult::kUnchanged);
    // The key j is there with an empty value, so setting it to empty must count as no change and
    // not as adding a missing key.
    EXPECT_EQ(same.Set("s", "j", ""), IniDocument::SetResult::kUnchanged);
    EXPECT_EQ(same.Bytes(), "[S]\nk = v\nj=\n");
}

TEST(IniDocumentEdit, RefusesWhatCouldForgeOtherLines) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Line ends in a value or name would start a line of their own, as "v\r\nEvil=1" would add a
    // key Evil. Less plain is "[k" with "v]": the line "[k=v]" would read back as a section
    // header. " ;k" trims to ";k", which reads as a comment, and a name of blanks trims to
    // nothing.
    const Case cases[] = {
        {"S", "k", "v\r\nEvil=1"}, {"S", "k", "v\n"}, {"S", "k", "v\rw"}, {"S]\n[T", "k", "v"}, {"a=b", "k", "v"},
        {"a\nb", "k", "v"},        {"", "k", "v"},    {"  ", "k", "v"},   {"S", "k=v", "v"},    {"S", "k]", "v"},
        {"S", "k\rj", "v"},        {"S", "", "v"},    {"S", "[k", "v]"},  {"S", " ;k", "v"},
    };
    // The text already holds S and k, so the rows with a bad value aim at an existing line, and a
    // refusal that came after a partial write would show in the bytes.
    const std::string text = "[S]\nk=1\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "|" + c.key + "|" + c.value);
        IniDocument document(text);
        EXPECT_EQ(document.Set(c.section, c.key, c.value), IniDocument::SetResult::kRefused);
        EXPECT_EQ(document.Bytes(), text);
    }
}

TEST(IniDocumentUtf16, ReadsAsWindowsDoesAndHandsOverUtf8) {
    struct Case {
        const char* what;
        // A std::string, because ASCII letters in UTF-16 carry zero bytes, at which a plain C
        // string would end.
        std::string bytes;
        const char* key;
        bool found;
        const char* value;
    };
    // Keys and values cross the interface as UTF-8: U+4E2D becomes E4 B8 AD, and a lone surrogate
    // D800 takes the same three-byte form, ED A0 80. U+00C3 would be C3 83, so the single byte C3
    // matches nothing. Utf16Bytes puts the mark in front, which is why substr(2) gives a text
    // without one. Case is ignored for the letter after a Chinese character here, unlike the
    // letter after a byte such as 81 in a byte text.
    const Case cases[] = {
        {"little-endian", Utf16Bytes(u"[S]\r\nk=v\r\n"), "k", true, "v"},
        {"big-endian", Utf16Bytes(u"[S]\r\nk=v\r\n", true), "k", true, "v"},
        {"blanks and case", Utf16Bytes(u" [ s ]\n K = \"v\" \n"), "k", true, "v"},
        {"other characters as UTF-8", Utf16Bytes(u"[S]\r\nk=\u4e2d\U0001F600\r\n"), "k", true,
         "\xE4\xB8\xAD\xF0\x9F\x98\x80"},
        {"a second mark is a character", Utf16Bytes(u"\uFEFF[S]\r\nk=v\r\n"), "k", false, ""},
        {"no mark: bytes", Utf16Bytes(u"[S]\r\nk=v\r\n").substr(2), "k", false, ""},
        {"a letter after a Chinese character in either case", Utf16Bytes(u"[S]\r\n\u4e2dA=v\r\n"),
         "\xE4\xB8\xAD"
         "a",
         true, "v"},
        {"an unpaired surrogate in a name", Utf16Bytes(u"[S]\r\n\xD800k=v\r\n"), "\xED\xA0\x80k", true, "v"},
        {"bytes that no UTF-16 text holds", Utf16Bytes(u"[S]\r\n\u00C3=v\r\n"), "\xC3", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const IniDocument document(c.bytes);
        std::string value = "untouched";
        EXPECT_EQ(document.Find("S", c.key, value), c.found);
        EXPECT_EQ(value, c.found ? c.value : "untouched");
        EXPECT_EQ(document.Bytes(), c.bytes) << "reading changes no byte";
    }
}

TEST(IniDocumentUtf16, EditsStayUtf16AndKeepEveryOtherUnit) {
    // A lone surrogate and an odd last byte are no text, but they are kept.
    const std::string tail = "\x7F";
    // The last line has no line end and is followed by one odd byte, so text added at the end has
    // to go between "x=2" and that byte.
    IniDocument document(Utf16Bytes(u"; \xD800\u4e2d\r\n[S]\r\nk=1\r\n[T]\r\nx=2") + tail);
    // Fatal, since the edits below are only meaningful if the mark was recognised and the odd
    // length did not turn the text into plain bytes.
    ASSERT_EQ(document.TextEncoding(), IniDocument::Encoding::kUtf16Le);
    // The three edits build on each other: "22" is one unit, so two bytes, longer than "1", and
    // the later edits must find their places in the moved text.
    EXPECT_EQ(document.Set("S", "k", "22"), IniDocument::SetResult::kChanged);
    EXPECT_EQ(document.Set("S", "n", "\xE4\xB8\xAD"), IniDocument::SetResult::kChanged);
    EXPECT_EQ(document.Set("U", "y", "3"), IniDocument::SetResult::kChanged);
    EXPECT_EQ(document.Bytes(),
              Utf16Bytes(u"; \xD800\u4e2d\r\n[S]\r\nk=22\r\nn=\u4e2d\r\n[T]\r\nx=2\r\n[U]\r\ny=3\r\n") + tail);
    // D6 opens a two-byte UTF-8 sequence but D0 cannot continue one, so there are no UTF-16 units
    // to write for this value.
    EXPECT_EQ(document.Set("S", "k", "\xD6\xD0"), IniDocument::SetResult::kRefused) << "not UTF-8";
    EXPECT_EQ(document.Set("\xFF", "k", "1"), IniDocument::SetResult::kRefused) << "not UTF-8";

    // The text is nothing but the big-endian mark; the first edit must keep that mark and write
    // its units in the same byte order.
    IniDocument big(Utf16Bytes(u"", true));
    EXPECT_EQ(big.Set("S", "k", "v"), IniDocument::SetResult::kChanged);
    EXPECT_EQ(big.Bytes(), Utf16Bytes(u"[S]\r\nk=v\r\n", true)) << "an empty file gets CR LF";
}

// A batch of edits leaves exactly the bytes that the same edits, made one
// by one, leave: names given twice in other cases, keys without '=', new
// keys after a last line without a line end, new sections, values put back
// as they were, every encoding.
TEST(IniDocumentSetAll, LeavesTheBytesOfTheSameEditsMadeOneByOne) {
    const std::string texts[] = {
        "",
        "\xEF\xBB\xBF",
        "a\r",
        "[S]",
        "[S]\r\nk=1",
        "[S]\nk=",
        "[S]\r\nk=1\r\n",
        "; c\n[S]\nk=1\n; trailing\n\n[T]\nx=2",
        "[T]\r\nx=1\r\n[s]\r\n K \r\n",
        "[S]\nk=1\n[S]\nk=2\n",
        "[S]\r\nk = 599  \r\n",
        "[S]\r\nk  \r\n",
        // Lines that end in a lone CR: a new line before an LF takes it as its own.
        "[S]\rk=1\r\n\n\n[T]\r",
        "[\x81S]\r\n\x81k=1\r\n[S]\r\n\x81K=2\r\n",
        Utf16Bytes(u"[S]\r\nk=1\r\n[T]\r\nx=2") + "\x7F",
        Utf16Bytes(u"", true),
    };
    using Edits = std::vector<IniDocument::Edit>;
    // Several batches name one key twice, in the same or another case, so the later value must win
    // and a key added by an earlier edit must be found by the next. Others return to the starting
    // value: 5 and then 1 on "k=1" is two changes made singly but none as a batch.
    const Edits batches[] = {
        {{"S", "k", "2"}},
        {{"S", "k", "1"}},
        {{"S", "k", "5"}, {"S", "n", "6"}, {" s", "K", " padded "}, {"s", "m", ""}, {"S", "k", "1"}},
        {{"U", "a", "1"}, {"S", "k", "3"}, {"T", "y", "4"}, {"u", "B", "2"}, {"V", "c", "\"q\""}},
        {{"T", "x", "1"}, {"T", "z", "9"}, {"S", "k", "'1'"}},
        {{"\x81S", "\x81k", "7"}, {"\x81s", "\x81K", "8"}, {"S", "\x81k", "9"}},
        {{"Q", "new", "1"}, {"S", "New", "2"}, {"q", "NEW", "3"}, {"s", "nEW", "4"}},
        {{"S", "k", "5"}, {"S", "k", "1"}},
        {{"S", "k", ""}, {"S", "K", "2"}},
        {{"S", "k", "3"}, {"S", "k", ""}},
        {{"S", "k", "1"}, {"S", "[x", "2"}},
        {{"S", "k", "\xD6\xD0"}},
    };
    for (const std::string& text : texts) {
        for (const Edits& edits : batches) {
            // PrintToString escapes control and zero bytes, so that the failing text can be read
            // in the message.
            SCOPED_TRACE(::testing::PrintToString(text) + " with " + edits.front().section + "/" + edits.front().key);
            IniDocument oneByOne(text);
            // Whether a batch is refused is learnt from the single edits and not from the table,
            // because it can depend on the text: the value D6 D0 is refused in UTF-16, which
            // cannot hold it. Once set, the flag stays set for the rest of the batch.
            bool refused = false;
            for (const IniDocument::Edit& edit : edits)
                refused =
                    oneByOne.Set(edit.section, edit.key, edit.value) == IniDocument::SetResult::kRefused || refused;
            IniDocument batch(text);
            // Asked before SetAll on the same document, as afterwards the edits would already be
            // in the text. It must not alter anything itself, or the byte comparison below would
            // fail.
            const bool wouldChange = batch.WouldChange(edits.data(), edits.size());
            const IniDocument::SetResult result = batch.SetAll(edits.data(), edits.size());
            if (refused) {
                EXPECT_EQ(result, IniDocument::SetResult::kRefused);
                // All or nothing: acceptable edits that stand before the refused one must not stay
                // in the text either. Single edits would have left them there, so oneByOne is no
                // reference in this case.
                EXPECT_EQ(batch.Bytes(), text) << "a refused batch changes nothing";
                continue;
            }
            EXPECT_EQ(batch.Bytes(), oneByOne.Bytes());
            // Equal bytes would not show that the document still agrees with itself on where its
            // text ends, which matters for the text with an odd last byte.
            EXPECT_EQ(batch.TextEnd(), oneByOne.TextEnd());
            // Compared with the starting text and not with the results of the single edits, since
            // edits that cancel each other out must be reported as unchanged.
            const bool changed = batch.Bytes() != text;
            EXPECT_EQ(result, changed ? IniDocument::SetResult::kChanged : IniDocument::SetResult::kUnchanged);
            EXPECT_EQ(wouldChange, changed);
            // Planned in one pass and made later: the same bytes.
            IniDocument planned(text);
            EXPECT_EQ(planned.PlanAll(edits.data(), edits.size()), changed);
            // PlanAll may answer without keeping a plan, and MakePlanned is called only when there
            // is one. Either way the bytes must come out the same, so the check after the branch
            // covers both paths.
            if (planned.HasPlan()) {
                EXPECT_EQ(planned.MakePlanned(), result);
            } else {
                planned.SetAll(edits.data(), edits.size());
            }
            EXPECT_EQ(planned.Bytes(), oneByOne.Bytes());
        }
    }
}

}  // namespace

// Texts long enough to be read in blocks: the same keys found in every
// encoding, past lines that start like them, '[' lines that are keys, blank
// and commented lines, and our section's end at the next header.
TEST(IniDocumentRead, FindsTheKeysOfASectionTogetherInEveryEncoding) {
    // SIPLocalPort=1 in [Other] is a trap: a search that ignored sections would return 1 and not
    // 5070.
    std::u16string text = u"; a file written by hand\r\n[Other]\r\nSIPLocalPort=1\r\n";
    for (int i = 0; i < 40; ++i) text += u"Key" + std::u16string(1, char16_t(u'a' + i % 26)) + u"=Value\r\n";
    text += u"  [ basemgrsetting ]  \r\n";
    // Each name with an X is one of ours plus one character, so a comparison that stopped at our
    // length would take it. "[Key" has no closing bracket and must not end the section, or the
    // real keys after it would be missed.
    for (int i = 0; i < 40; ++i) text += u"SIPLocalPortX=2\n\tEnableIPv6X = 3\r\n;EnableIPv6=4\r\n[Key\r\n\r\n";
    text += u"  sipLOCALport = 5070\r\nEnableIPv6\r\nLanguage=\"english\"\r";
    // The lines repeat one key, of which the first counts; they also push the [Next] header well
    // away from the keys that are found.
    for (int i = 0; i < 40; ++i) text += u"EnableEncrypt=0\n";
    text += u"[Next]\r\nRTPLocalPortBase=20000\r\n";
    std::string bytes;
    // One byte per unit is enough only because the text is pure ASCII; any other character would
    // lose its upper byte here.
    for (const char16_t unit : text) bytes += static_cast<char>(unit);
    const std::string texts[] = {bytes, "\xEF\xBB\xBF" + bytes, Utf16Bytes(text), Utf16Bytes(text, true)};
    // The order differs from that in the text, where Language comes after SIPLocalPort and
    // EnableIPv6, so each result must land at the index of its request and not in order of
    // discovery.
    const char* const keys[] = {"Language", "SIPLocalPort", "RTPLocalPortBase", "EnableEncrypt", "EnableIPv6"};
    for (const std::string& each : texts) {
        SCOPED_TRACE(each.substr(0, 3));
        const IniDocument document(each);
        std::string values[5];
        bool found[5] = {};
        document.FindKeys("BaseMgrSetting", keys, 5, values, found);
        EXPECT_TRUE(found[0] && found[1] && found[3] && found[4]);
        EXPECT_FALSE(found[2]) << "a key of the next section";
        EXPECT_EQ(values[0], "english");
        EXPECT_EQ(values[1], "5070");
        EXPECT_EQ(values[3], "0");
        EXPECT_EQ(values[4], "");
        for (int k = 0; k < 5; ++k) {
            std::string one;
            // For the key that is missing, Find leaves the empty string alone, so the next check
            // also demands that FindKeys left its value empty.
            EXPECT_EQ(document.Find("BaseMgrSetting", keys[k], one), found[k]) << keys[k];
            EXPECT_EQ(one, values[k]) << keys[k];
        }
    }
}

// Keys of different lengths that start with the same character, in either
// case, two of them or more: each is found, past lines that start like all of them.
TEST(IniDocumentRead, FindsKeysThatStartAlike) {
    std::string text = "[S]\r\n";
    // AX has the length of Aa, and aaa has the length of Abb and begins like Aa, so neither the
    // first character nor the length is enough to decide.
    for (int i = 0; i < 40; ++i) text += "AX=0\r\naaa=0\r\n";
    text += "acccc = 3\r\nABB=2\r\nAa\r\n";
    const char* const keys[] = {"Aa", "Abb", "Acccc"};
    const std::string expected[] = {"", "2", "3"};
    // With two keys Acccc is not asked for, though its line still stands before the other two and
    // has to be passed over.
    for (std::size_t count : {std::size_t{2}, std::size_t{3}}) {
        SCOPED_TRACE(count);
        const IniDocument document(text);
        std::string values[3];
        bool found[3] = {};
        document.FindKeys("S", keys, count, values, found);
        for (std::size_t k = 0; k < count; ++k) {
            EXPECT_TRUE(found[k]) << keys[k];
            EXPECT_EQ(values[k], expected[k]) << keys[k];
        }
    }
}

// Names of eight bytes and more, past lines and headers of their length with
// one letter off, early, late or in the middle of the name: only the name
// itself, in another case, is found, in every encoding.
TEST(IniDocumentRead, FindsLongNamesPastLinesOneLetterOff) {
    // The lengths are 8, 10, 16 and 25, and the third name is the beginning of the fourth, so a
    // match on the first 16 characters alone would confuse the two.
    const char* const keys[] = {"Language", "EnableIPv6", "RTPLocalPortBase", "RTPLocalPortBaseOfTheCall"};
    // The result must differ from the name even when case is ignored. That holds as long as no
    // name contains a small x, which 'X' would match; a capital X gets a Y.
    const auto oneOff = [](std::string name, std::size_t at) {
        name[at] = name[at] == 'X' ? 'Y' : 'X';
        return name;
    };
    const auto otherCase = [](std::string name) {
        // Flipping bit 0x20 changes the case of an ASCII letter, 'L' (4C) to 'l' (6C), while the 6
        // in EnableIPv6 is left alone. The cast is needed because isalpha is undefined for
        // negative values.
        for (char& c : name) c = static_cast<char>(std::isalpha(static_cast<unsigned char>(c)) ? c ^ 0x20 : c);
        return name;
    };
    const std::string section = "BaseMgrSetting";
    std::string text;
    // Starting at 1 keeps the first letter right, so the 13 headers cannot be dismissed by it. The
    // values tell what went wrong: "wrong" means a false section was taken, "off" a false key, and
    // only "on" is right.
    for (std::size_t at = 1; at < section.size(); ++at) {
        text += "[" + oneOff(section, at) + "]\r\n";
        for (const char* key : keys) text += std::string(key) + "=wrong\r\n";
    }
    text += "[" + otherCase(section) + "]\r\n";
    for (const char* key : keys) {
        // The altered copies of a key stand before its real line, so a search that accepts one of
        // them stops there and returns "off".
        for (std::size_t at = 1; at < std::strlen(key); ++at) text += oneOff(key, at) + "=off\r\n";
        text += otherCase(key) + "=on\r\n";
    }
    // Each char becomes one UTF-16 unit, which is correct for ASCII names only.
    std::u16string wide(text.begin(), text.end());
    const std::string texts[] = {text, Utf16Bytes(wide), Utf16Bytes(wide, true)};
    for (const std::string& each : texts) {
        SCOPED_TRACE(each.substr(0, 2));
        const IniDocument document(each);
        std::string values[4];
        bool found[4] = {};
        document.FindKeys(section, keys, 4, values, found);
        for (int k = 0; k < 4; ++k) {
            EXPECT_TRUE(found[k]) << keys[k];
            EXPECT_EQ(values[k], "on") << keys[k];
            std::string one;
            EXPECT_TRUE(document.Find(section, keys[k], one)) << keys[k];
            EXPECT_EQ(one, "on") << keys[k];
        }
    }
}
