// SPDX-License-Identifier: MIT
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
// UTF-16, as Notepad's "Unicode" files are: it is read and edited as it is,
// in units, and its names and values are handed over as UTF-8; ASCII letters
// match in either case, every other unit as it is. Any other text is bytes,
// passed through: no encoding is assumed, and a UTF-8 mark is kept but
// belongs to no name.
//
// Writing: a key's value is replaced in its own line; a new key goes after the
// last key of its section; a new section goes at the end. New lines take the
// line ending the text already uses (CR LF in an empty text).
//
// Cost: the text is held once, as it was given, whatever its encoding, and
// nothing is kept per line. A lookup is one pass over the text up to the end
// of its section that looks at the first character of each line (whole
// blocks of the text at a time where the processor allows), and at the rest
// of the name only on a line that starts like one looked up, eight bytes at
// a time; the keys of one section are found together in one such pass. An edit makes one new copy of
// the text; a batch of edits (SetAll) makes one pass for each section it
// names and one copy.
//
// Threads: any number of lookups at once; an edit excludes everything else.
// No I/O: the caller reads and stores the bytes. Only bad_alloc is thrown.
#ifndef COMMONELEMENT_INIDOCUMENT_H
#define COMMONELEMENT_INIDOCUMENT_H

#include <cstddef>
#include <memory>
#include <string>

class IniDocument {
public:
    enum class LineKind { kBlank, kComment, kSection, kKey };

    enum class Encoding {
        kBytes,    // passed through as they are
        kUtf16Le,  // starts with FF FE
        kUtf16Be,  // starts with FE FF
    };

    // One line of the text, as it reads; positions are positions in Bytes().
    struct Line {
        LineKind kind;
        std::size_t begin;       // first byte of the line
        std::size_t end;         // one past its last byte, terminator excluded
        std::size_t terminator;  // bytes of the terminator: 0 to 4 (CR LF in UTF-16)
        std::string name;        // section or key name, in UTF-8 for a UTF-16 text
        std::string value;       // a key's value as it reads, likewise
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
    const std::string& Bytes() const { return bytes_; }
    Encoding TextEncoding() const { return encoding_; }
    // Where the first line begins (after a UTF-16 mark) and where the last
    // one ends (before a UTF-16 text's odd last byte).
    std::size_t FirstLine() const { return encoding_ == Encoding::kBytes ? 0 : 2; }
    std::size_t TextEnd() const { return end_; }

    // The line that starts at begin (FirstLine(), or one past a line's
    // terminator). Costs the length of that line.
    Line LineAt(std::size_t begin) const;

    // True with value filled when the key is present; value untouched otherwise.
    bool Find(const std::string& section, const std::string& key, std::string& value) const;
    // Find for count keys of one section in one pass: found[k] tells whether
    // keys[k] is present, values[k] then holds its value (untouched otherwise).
    void FindKeys(const std::string& section, const char* const keys[], std::size_t count, std::string values[],
                  bool found[]) const;

    // Stores value under section and key. Refused: a value holding CR or LF;
    // a section or key that is empty or holds ']', '=', CR or LF; a key that
    // starts with '[' or ';' (its line would read as a section or a comment);
    // in a UTF-16 text, names or a value that are not valid UTF-8.
    SetResult Set(const std::string& section, const std::string& key, const std::string& value);

    // The checks of Set that do not depend on the text.
    static bool IsWritable(const std::string& section, const std::string& key, const std::string& value);
    // Every check of Set: what Set would refuse in this text.
    bool Accepts(const std::string& section, const std::string& key, const std::string& value) const;

    struct Edit {
        std::string section;
        std::string key;
        std::string value;
    };
    // The edits, in order, with the bytes that Set made one after another
    // would leave; refused (the text untouched) when Set would refuse any of
    // them. One pass over the text for each section named (one in all for
    // edits of one section) and one copy of it; kUnchanged when the bytes
    // stay as they are. Made edit by edit where only that gives those bytes:
    // a text whose lines end in a lone CR, a key given an empty value and
    // then another.
    SetResult SetAll(const Edit edits[], std::size_t count);
    // Whether SetAll would change the text: the same pass, no copy.
    bool WouldChange(const Edit edits[], std::size_t count) const;
    // WouldChange, keeping what the pass found when the edits change the
    // text (and the pass alone can tell where; see SetAll): MakePlanned then
    // makes them on this same text without another pass. Any edit of the
    // text lets the plan go; a copy of the document shares it.
    bool PlanAll(const Edit edits[], std::size_t count);
    bool HasPlan() const { return planned_ != nullptr; }
    // The planned edits made as SetAll makes them; kUnchanged without a plan.
    SetResult MakePlanned();

private:
    struct Planned;

    std::string bytes_;
    Encoding encoding_ = Encoding::kBytes;
    std::size_t end_ = 0;                     // the text's end: bytes_.size() but for a UTF-16 text's odd last byte
    std::shared_ptr<const Planned> planned_;  // see PlanAll
};

#endif
