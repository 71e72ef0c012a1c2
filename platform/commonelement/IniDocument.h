// An INI text held as its exact bytes, read the way Windows' profile functions
// read it, and edited one line at a time so that everything else keeps its
// bytes.
//
// Reading: lines end at CR LF, LF or a lone CR. A line is trimmed of blanks
// (space, tab, VT, FF, ^Z). "[name]" opens a section (the name runs to the last
// ']'); a line starting with ';' is a comment; any other line is a key: the
// name before the first '=', the value after it, both trimmed, and one pair of
// matching quotes around the value dropped. A line without '=' is a key with
// an empty value. Names match without regard to ASCII case (the two bytes of a
// double-byte character are compared as they are). A lookup uses the first
// section of that name and the first key of that name inside it, and nothing
// else. Bytes are passed through: no encoding is assumed.
//
// Writing: a key's value is replaced in its own line; a new key goes after the
// last key of its section; a new section goes at the end. New lines take the
// line ending the text already uses (CR LF in an empty text).
//
// No I/O: the caller reads and stores the bytes. Only bad_alloc is thrown.
#ifndef COMMONELEMENT_INIDOCUMENT_H
#define COMMONELEMENT_INIDOCUMENT_H

#include <cstddef>
#include <string>
#include <vector>

class IniDocument {
public:
    enum class LineKind { kBlank, kComment, kSection, kKey };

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

    const std::string& Bytes() const { return bytes_; }
    const std::vector<Line>& Lines() const { return lines_; }

    // True with value filled when the key is present; value untouched otherwise.
    bool Find(const std::string& section, const std::string& key, std::string& value) const;

    // Stores value under section and key. Refused: a value holding CR or LF;
    // a section or key that is empty or holds ']', '=', CR or LF; a key that
    // starts with '[' or ';' (its line would read as a section or a comment).
    SetResult Set(const std::string& section, const std::string& key, const std::string& value);

    static bool IsWritable(const std::string& section, const std::string& key, const std::string& value);

private:
    void Parse();
    // Index of the section line, or -1.
    long FindSection(const std::string& section) const;
    // Index of the key line in the section that starts at line sectionIndex, or -1.
    long FindKey(long sectionIndex, const std::string& key) const;
    std::string LineEnding() const;
    // Position of c in [begin, end), or end when it is not there.
    std::size_t FirstOf(char c, std::size_t begin, std::size_t end) const;
    std::size_t LastOf(char c, std::size_t begin, std::size_t end) const;

    std::string bytes_;
    std::vector<Line> lines_;
};

#endif
