// An INI text held as its exact bytes, read the way Windows' profile functions
// read it, and edited one line at a time so that everything else keeps its
// bytes.
//
// Reading: lines end at CR LF, LF or a lone CR. A line is trimmed of blanks
// (space, tab, VT, FF, ^Z). "[name]" opens a section (the name runs to the last
// ']' and is trimmed); a line starting with ';' is a comment; any other line
// is a key: the name before the first '=', the value after it, both trimmed,
// and one pair of matching quotes around the value dropped. A line without
// '=' is a key with an empty value. Names match without regard to ASCII case
// (the two bytes of a double-byte character are compared as they are). A
// lookup uses the first section of that name and the first key of that name
// inside it, and nothing else.
//
// Encodings: a text that starts with a UTF-16 mark (FF FE, or FE FF) is
// UTF-16, as Notepad's "Unicode" files are; its names and values are handed
// over as UTF-8, and it stays UTF-16, mark included, when edited. Any other
// text is bytes, passed through: no encoding is assumed, and a UTF-8 mark is
// kept but belongs to no name.
//
// Writing: a key's value is replaced in its own line; a new key goes after the
// last key of its section; a new section goes at the end. New lines take the
// line ending the text already uses (CR LF in an empty text).
//
// Cost: the text is held once (a UTF-16 text as UTF-8, at most 1.5 times its
// size); nothing is kept per line. A lookup scans the text for the bytes that
// can start its section and key, so it costs about one pass over the text;
// the last section found is remembered, so the keys of one section cost one
// search for it. An edit makes one new copy of the text.
//
// Threads: one thread at a time, lookups included (they remember a section).
// No I/O: the caller reads and stores the bytes. Only bad_alloc is thrown.
#ifndef COMMONELEMENT_INIDOCUMENT_H
#define COMMONELEMENT_INIDOCUMENT_H

#include <cstddef>
#include <string>

class IniDocument {
public:
    enum class LineKind { kBlank, kComment, kSection, kKey };

    enum class Encoding {
        kBytes,    // passed through as they are
        kUtf16Le,  // starts with FF FE
        kUtf16Be,  // starts with FE FF
    };

    // One line of Text(), as it reads.
    struct Line {
        LineKind kind;
        std::size_t begin;       // first byte of the line
        std::size_t end;         // one past its last byte, terminator excluded
        std::size_t terminator;  // bytes of the terminator: 0, 1 or 2
        std::string name;        // section or key name
        std::string value;       // a key's value as it reads
        bool hasEquals;          // a key line holds '='
        std::size_t valueBegin;  // a key's raw value: [valueBegin, valueEnd)
        std::size_t valueEnd;
    };

    enum class SetResult {
        kRefused,    // names or value cannot be written so that they read back
        kUnchanged,  // the text already holds exactly this value
        kChanged,
    };

    explicit IniDocument(std::string bytes);

    // The text in its own encoding: what was given, with the edits made.
    std::string Bytes() const;
    // The text that is read: Bytes() itself, or a UTF-16 text as UTF-8
    // (without its mark). Line positions are positions in it.
    const std::string& Text() const { return text_; }
    Encoding TextEncoding() const { return encoding_; }

    // The line of Text() that starts at begin (0, or one past a line's
    // terminator). Costs the length of that line.
    Line LineAt(std::size_t begin) const;

    // True with value filled when the key is present; value untouched otherwise.
    bool Find(const std::string& section, const std::string& key, std::string& value) const;

    // Stores value under section and key. Refused: a value holding CR or LF;
    // a section or key that is empty or holds ']', '=', CR or LF; a key that
    // starts with '[' or ';' (its line would read as a section or a comment);
    // in a UTF-16 text, names or a value that are not valid UTF-8.
    SetResult Set(const std::string& section, const std::string& key, const std::string& value);

    // The checks of Set that do not depend on the text.
    static bool IsWritable(const std::string& section, const std::string& key, const std::string& value);

private:
    // Where a section's header line and its lines lie in text_.
    struct SectionSpan {
        bool found = false;
        std::size_t headerEnd = 0;         // end of the header line, terminator excluded
        std::size_t headerTerminator = 0;  // bytes of its terminator
        std::size_t bodyBegin = 0;         // first byte after the header line
        std::size_t bodyEnd = 0;           // start of the next header line, or the end
    };

    // Where a key's line and its value lie in text_.
    struct KeySpan {
        bool found = false;
        bool hasEquals = false;
        std::size_t valueBegin = 0;  // the trimmed raw value, or the line's trimmed end without '='
        std::size_t valueEnd = 0;
    };

    // The first section named wanted (trimmed); remembered for the next call.
    SectionSpan FindSection(const std::string& wanted) const;
    SectionSpan SearchSection(const std::string& wanted) const;
    // The first key named wanted (trimmed) in the section.
    KeySpan FindKey(const SectionSpan& section, const std::string& wanted) const;
    // Start of the next header line in [from, to), or to.
    std::size_t NextHeader(std::size_t from, std::size_t to) const;
    // Where a new key of the section goes: after its last key line, or after
    // its header; eolFirst when that line has no terminator.
    std::size_t NewKeyPosition(const SectionSpan& section, bool& eolFirst) const;
    // True when position at holds a line's first non-blank byte.
    bool StartsLine(std::size_t at) const;
    std::size_t LineEndFrom(std::size_t at) const;
    std::size_t TerminatorAt(std::size_t end) const;
    std::string LineEnding() const;

    std::string text_;
    Encoding encoding_ = Encoding::kBytes;
    std::size_t mark_ = 0;  // bytes of a UTF-8 mark at the start of a byte text
    std::string oddByte_;   // a UTF-16 text's odd last byte, kept as it was

    // The last section looked up, for the lookups of its keys that follow.
    mutable bool remembered_ = false;
    mutable std::string rememberedName_;
    mutable SectionSpan rememberedSection_;
};

#endif
