#include "IniDocument.h"

#include <utility>

namespace {

// The blanks that Windows' reader trims; ^Z is an old end-of-file mark.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a'; }

bool IsQuote(char c) { return c == '"' || c == '\''; }

bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

unsigned char FoldAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

// ASCII letters match either case; a double-byte character only itself, so a
// trail byte that happens to be a letter is never folded.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (IsLeadByte(ca) && i + 1 < a.size()) {
            if (ca != cb || a[i + 1] != b[i + 1]) return false;
            ++i;
        } else if (FoldAscii(ca) != FoldAscii(cb)) {
            return false;
        }
    }
    return true;
}

void Trim(const std::string& text, std::size_t& begin, std::size_t& end) {
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
}

std::string Trimmed(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    Trim(text, begin, end);
    return text.substr(begin, end - begin);
}

bool HasQuotesAround(const std::string& text) {
    return text.size() >= 2 && IsQuote(text.front()) && text.front() == text.back();
}

// A value that the reader would trim or unquote is written inside quotes, so
// that it reads back as it was given.
std::string EncodeValue(const std::string& value) {
    if (value.empty()) return value;
    if (IsBlank(value.front()) || IsBlank(value.back()) || HasQuotesAround(value)) return '"' + value + '"';
    return value;
}

bool HoldsAny(const std::string& text, const char* characters) {
    return text.find_first_of(characters) != std::string::npos;
}

bool IsWritableName(const std::string& name) { return !Trimmed(name).empty() && !HoldsAny(name, "]=\r\n"); }

const char kUtf8Mark[] = "\xEF\xBB\xBF";

}  // namespace

// Searches stay inside the line, so a long text without the character costs
// one pass, not one per line.
std::size_t IniDocument::FirstOf(char c, std::size_t begin, std::size_t end) const {
    for (std::size_t i = begin; i < end; ++i) {
        if (bytes_[i] == c) return i;
    }
    return end;
}

std::size_t IniDocument::LastOf(char c, std::size_t begin, std::size_t end) const {
    for (std::size_t i = end; i > begin; --i) {
        if (bytes_[i - 1] == c) return i - 1;
    }
    return end;
}

IniDocument::IniDocument(std::string bytes) : bytes_(std::move(bytes)) { Parse(); }

void IniDocument::Parse() {
    lines_.clear();
    // A UTF-8 mark is kept but does not belong to the first line's name.
    const std::size_t mark = bytes_.compare(0, 3, kUtf8Mark) == 0 ? 3 : 0;
    std::size_t at = 0;
    while (at < bytes_.size()) {
        Line line{};
        line.begin = at;
        line.end = bytes_.find_first_of("\r\n", at);
        if (line.end == std::string::npos) line.end = bytes_.size();
        if (line.end < bytes_.size()) {
            const bool crlf = bytes_[line.end] == '\r' && line.end + 1 < bytes_.size() && bytes_[line.end + 1] == '\n';
            line.terminator = crlf ? 2 : 1;
        }
        at = line.end + line.terminator;

        std::size_t begin = line.begin == 0 ? mark : line.begin;
        std::size_t end = line.end;
        Trim(bytes_, begin, end);
        if (begin == end) {
            line.kind = LineKind::kBlank;
        } else if (bytes_[begin] == ';') {
            line.kind = LineKind::kComment;
        } else if (bytes_[begin] == '[' && LastOf(']', begin + 1, end) != end) {
            line.kind = LineKind::kSection;
            const std::size_t close = LastOf(']', begin + 1, end);
            line.name = bytes_.substr(begin + 1, close - begin - 1);
        } else {
            line.kind = LineKind::kKey;
            const std::size_t equals = FirstOf('=', begin, end);
            line.hasEquals = equals != end;
            std::size_t nameEnd = line.hasEquals ? equals : end;
            std::size_t nameBegin = begin;
            Trim(bytes_, nameBegin, nameEnd);
            line.name = bytes_.substr(nameBegin, nameEnd - nameBegin);
            line.valueBegin = line.hasEquals ? equals + 1 : end;
            line.valueEnd = end;
            Trim(bytes_, line.valueBegin, line.valueEnd);
            line.value = bytes_.substr(line.valueBegin, line.valueEnd - line.valueBegin);
            if (HasQuotesAround(line.value)) line.value = line.value.substr(1, line.value.size() - 2);
        }
        lines_.push_back(std::move(line));
    }
}

long IniDocument::FindSection(const std::string& section) const {
    const std::string wanted = Trimmed(section);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == LineKind::kSection && SameName(lines_[i].name, wanted)) return static_cast<long>(i);
    }
    return -1;
}

long IniDocument::FindKey(long sectionIndex, const std::string& key) const {
    const std::string wanted = Trimmed(key);
    for (std::size_t i = static_cast<std::size_t>(sectionIndex) + 1; i < lines_.size(); ++i) {
        if (lines_[i].kind == LineKind::kSection) break;
        if (lines_[i].kind == LineKind::kKey && SameName(lines_[i].name, wanted)) return static_cast<long>(i);
    }
    return -1;
}

bool IniDocument::Find(const std::string& section, const std::string& key, std::string& value) const {
    const long sectionIndex = FindSection(section);
    if (sectionIndex < 0) return false;
    const long keyIndex = FindKey(sectionIndex, key);
    if (keyIndex < 0) return false;
    value = lines_[static_cast<std::size_t>(keyIndex)].value;
    return true;
}

bool IniDocument::IsWritable(const std::string& section, const std::string& key, const std::string& value) {
    if (!IsWritableName(section) || !IsWritableName(key) || HoldsAny(value, "\r\n")) return false;
    const std::string name = Trimmed(key);
    return name.front() != '[' && name.front() != ';';
}

std::string IniDocument::LineEnding() const {
    for (const Line& line : lines_) {
        if (line.terminator != 0) return bytes_.substr(line.end, line.terminator);
    }
    return "\r\n";
}

IniDocument::SetResult IniDocument::Set(const std::string& section, const std::string& key, const std::string& value) {
    if (!IsWritable(section, key, value)) return SetResult::kRefused;
    const std::string text = EncodeValue(value);
    const std::string eol = LineEnding();
    const long sectionIndex = FindSection(section);
    const long keyIndex = sectionIndex < 0 ? -1 : FindKey(sectionIndex, key);

    std::string edited;
    if (keyIndex >= 0) {
        const Line& line = lines_[static_cast<std::size_t>(keyIndex)];
        if (line.hasEquals && bytes_.compare(line.valueBegin, line.valueEnd - line.valueBegin, text) == 0)
            return SetResult::kUnchanged;
        // Only the value's bytes change; the key's spelling, blanks and the
        // line ending stay.
        const std::string insert = line.hasEquals ? text : "=" + text;
        edited = bytes_.substr(0, line.valueBegin) + insert + bytes_.substr(line.valueEnd);
    } else if (sectionIndex >= 0) {
        std::size_t after = static_cast<std::size_t>(sectionIndex);
        for (std::size_t i = after + 1; i < lines_.size() && lines_[i].kind != LineKind::kSection; ++i) {
            if (lines_[i].kind == LineKind::kKey) after = i;
        }
        const Line& previous = lines_[after];
        const std::size_t at = previous.end + previous.terminator;
        const std::string newLine = Trimmed(key) + "=" + text + eol;
        edited = bytes_.substr(0, at) + (previous.terminator == 0 ? eol : std::string()) + newLine + bytes_.substr(at);
    } else {
        edited = bytes_;
        const bool mark = bytes_.compare(0, 3, kUtf8Mark) == 0;
        if (edited.size() > (mark ? 3u : 0u) && edited.back() != '\n' && edited.back() != '\r') edited += eol;
        edited += "[" + Trimmed(section) + "]" + eol + Trimmed(key) + "=" + text + eol;
    }
    bytes_ = std::move(edited);
    Parse();
    return SetResult::kChanged;
}
