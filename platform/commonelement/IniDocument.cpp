#include "IniDocument.h"

#include <cstring>
#include <utility>

#include "Utf16Text.h"

namespace {

// The blanks that Windows' reader trims; ^Z is an old end-of-file mark.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a'; }

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

bool IsQuote(char c) { return c == '"' || c == '\''; }

bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

unsigned char FoldAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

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

bool HasQuotesAround(const std::string& text, std::size_t begin, std::size_t end) {
    return end - begin >= 2 && IsQuote(text[begin]) && text[begin] == text[end - 1];
}

std::string ValueAsRead(const std::string& text, std::size_t begin, std::size_t end) {
    if (HasQuotesAround(text, begin, end)) return text.substr(begin + 1, end - begin - 2);
    return text.substr(begin, end - begin);
}

// A value that the reader would trim or unquote is written inside quotes, so
// that it reads back as it was given.
std::string EncodeValue(const std::string& value) {
    if (value.empty()) return value;
    if (IsBlank(value.front()) || IsBlank(value.back()) || HasQuotesAround(value, 0, value.size()))
        return '"' + value + '"';
    return value;
}

bool HoldsAny(const std::string& text, const char* characters) {
    return text.find_first_of(characters) != std::string::npos;
}

bool IsWritableName(const std::string& name) { return !Trimmed(name).empty() && !HoldsAny(name, "]=\r\n"); }

const char kUtf8Mark[] = "\xEF\xBB\xBF";
const char kUtf16LeMark[] = "\xFF\xFE";
const char kUtf16BeMark[] = "\xFE\xFF";

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

utf16::ByteOrder OrderOf(IniDocument::Encoding encoding) {
    return encoding == IniDocument::Encoding::kUtf16Le ? utf16::ByteOrder::kLittle : utf16::ByteOrder::kBig;
}

// Compares a name in the text, from at, with wanted as names are compared:
// ASCII letters in either case, the byte after a lead byte exactly. The name
// in the text may not run past its line, nor, for a key, past an '='. The
// position after the matched bytes, or npos.
std::size_t MatchName(const std::string& text, std::size_t at, const std::string& wanted, bool isKey) {
    bool trail = false;
    for (std::size_t k = 0; k < wanted.size(); ++k, ++at) {
        if (at >= text.size()) return std::string::npos;
        const char c = text[at];
        if (IsLineEnd(c) || (isKey && c == '=')) return std::string::npos;
        const auto ours = static_cast<unsigned char>(c);
        const auto theirs = static_cast<unsigned char>(wanted[k]);
        if (trail) {
            if (ours != theirs) return std::string::npos;
            trail = false;
        } else {
            if (FoldAscii(ours) != FoldAscii(theirs)) return std::string::npos;
            trail = IsLeadByte(theirs) && k + 1 < wanted.size();
        }
    }
    return at;
}

// The next position of one of up to two bytes in [from, end). Each byte's
// last answer is kept, so that a search that only moves forward reads the
// text once however many times it asks.
class ByteSearch {
public:
    ByteSearch(const std::string& text, std::size_t end, char first, char second)
        : text_(text), end_(end), bytes_{first, second}, count_(first == second ? 1 : 2) {}

    std::size_t From(std::size_t from) {
        std::size_t nearest = end_;
        for (int i = 0; i < count_; ++i) {
            if (!searched_[i] || found_[i] < from) {
                const void* hit = from < end_ ? std::memchr(text_.data() + from, bytes_[i], end_ - from) : nullptr;
                found_[i] =
                    hit == nullptr ? end_ : static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data());
                searched_[i] = true;
            }
            if (found_[i] < nearest) nearest = found_[i];
        }
        return nearest;
    }

private:
    const std::string& text_;
    std::size_t end_;
    char bytes_[2];
    int count_;
    bool searched_[2] = {false, false};
    std::size_t found_[2] = {0, 0};
};

}  // namespace

IniDocument::IniDocument(std::string bytes) {
    if (StartsWith(bytes, kUtf16LeMark) || StartsWith(bytes, kUtf16BeMark)) {
        encoding_ = StartsWith(bytes, kUtf16LeMark) ? Encoding::kUtf16Le : Encoding::kUtf16Be;
        const std::size_t end = bytes.size() - bytes.size() % 2;
        oddByte_ = bytes.substr(end);
        text_ = utf16::ToUtf8(bytes, 2, end, OrderOf(encoding_));
    } else {
        text_ = std::move(bytes);
        // A UTF-8 mark is kept but does not belong to the first line's name.
        mark_ = StartsWith(text_, kUtf8Mark) ? 3 : 0;
    }
}

std::string IniDocument::Bytes() const {
    if (encoding_ == Encoding::kBytes) return text_;
    std::string bytes = encoding_ == Encoding::kUtf16Le ? kUtf16LeMark : kUtf16BeMark;
    utf16::AppendUnits(text_, OrderOf(encoding_), bytes);
    return bytes + oddByte_;
}

std::size_t IniDocument::LineEndFrom(std::size_t at) const {
    while (at < text_.size() && !IsLineEnd(text_[at])) ++at;
    return at;
}

std::size_t IniDocument::TerminatorAt(std::size_t end) const {
    if (end >= text_.size()) return 0;
    return text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n' ? 2 : 1;
}

bool IniDocument::StartsLine(std::size_t at) const {
    if (at < mark_) return false;
    // Only blanks go back to the line's start: walks of successive candidates
    // never overlap, since each candidate is no blank.
    while (at > mark_ && IsBlank(text_[at - 1])) --at;
    return at == mark_ || IsLineEnd(text_[at - 1]);
}

IniDocument::Line IniDocument::LineAt(std::size_t begin) const {
    Line line{};
    line.begin = begin;
    line.end = LineEndFrom(begin);
    line.terminator = TerminatorAt(line.end);
    std::size_t first = begin == 0 ? mark_ : begin;
    std::size_t last = line.end;
    Trim(text_, first, last);
    if (first == last) {
        line.kind = LineKind::kBlank;
        return line;
    }
    if (text_[first] == ';') {
        line.kind = LineKind::kComment;
        return line;
    }
    if (text_[first] == '[') {
        std::size_t close = last;
        while (close > first + 1 && text_[close - 1] != ']') --close;
        if (close > first + 1) {
            --close;
            line.kind = LineKind::kSection;
            std::size_t nameBegin = first + 1;
            std::size_t nameEnd = close;
            Trim(text_, nameBegin, nameEnd);
            line.name = text_.substr(nameBegin, nameEnd - nameBegin);
            return line;
        }
    }
    line.kind = LineKind::kKey;
    std::size_t equals = first;
    while (equals < last && text_[equals] != '=') ++equals;
    line.hasEquals = equals < last;
    std::size_t nameEnd = line.hasEquals ? equals : last;
    std::size_t nameBegin = first;
    Trim(text_, nameBegin, nameEnd);
    line.name = text_.substr(nameBegin, nameEnd - nameBegin);
    line.valueBegin = line.hasEquals ? equals + 1 : last;
    line.valueEnd = last;
    Trim(text_, line.valueBegin, line.valueEnd);
    line.value = ValueAsRead(text_, line.valueBegin, line.valueEnd);
    return line;
}

// A header line is one whose first non-blank byte is '[' with a ']' after it
// on the line: only the '[' bytes of the text are looked at.
std::size_t IniDocument::NextHeader(std::size_t from, std::size_t to) const {
    ByteSearch open(text_, to, '[', '[');
    for (std::size_t at = open.From(from); at < to; at = open.From(at)) {
        if (!StartsLine(at)) {
            ++at;
            continue;
        }
        std::size_t scan = at + 1;
        while (scan < text_.size() && !IsLineEnd(text_[scan]) && text_[scan] != ']') ++scan;
        if (scan < text_.size() && text_[scan] == ']') {
            std::size_t begin = at;
            while (begin > mark_ && !IsLineEnd(text_[begin - 1])) --begin;
            return begin == mark_ ? 0 : begin;
        }
        at = scan;
    }
    return to;
}

IniDocument::SectionSpan IniDocument::SearchSection(const std::string& wanted) const {
    SectionSpan section;
    ByteSearch open(text_, text_.size(), '[', '[');
    for (std::size_t at = open.From(0); at < text_.size(); at = open.From(at + 1)) {
        if (!StartsLine(at)) continue;
        std::size_t name = at + 1;
        while (name < text_.size() && IsBlank(text_[name])) ++name;
        std::size_t close = MatchName(text_, name, wanted, false);
        if (close == std::string::npos) continue;
        while (close < text_.size() && IsBlank(text_[close])) ++close;
        if (close >= text_.size() || text_[close] != ']') continue;
        // The name runs to the last ']' of the line: none may follow.
        std::size_t end = close + 1;
        while (end < text_.size() && !IsLineEnd(text_[end]) && text_[end] != ']') ++end;
        if (end < text_.size() && text_[end] == ']') continue;
        section.found = true;
        section.headerEnd = end;
        section.headerTerminator = TerminatorAt(end);
        section.bodyBegin = end + section.headerTerminator;
        section.bodyEnd = NextHeader(section.bodyBegin, text_.size());
        return section;
    }
    return section;
}

IniDocument::SectionSpan IniDocument::FindSection(const std::string& wanted) const {
    if (remembered_ && rememberedName_ == wanted) return rememberedSection_;
    const SectionSpan section = SearchSection(wanted);
    remembered_ = false;
    rememberedName_ = wanted;
    rememberedSection_ = section;
    remembered_ = true;
    return section;
}

IniDocument::KeySpan IniDocument::FindKey(const SectionSpan& section, const std::string& wanted) const {
    KeySpan key;
    const std::size_t end = section.bodyEnd;
    // Every line of the key starts with the first byte of its name, in one
    // case or the other; other lines are never looked at. An empty name
    // starts where its line's '=' is.
    const auto first = static_cast<unsigned char>(wanted.empty() ? '=' : wanted[0]);
    const bool letter = FoldAscii(first) != first || (first >= 'A' && first <= 'Z');
    const char other = static_cast<char>(letter ? first ^ 0x20 : first);
    ByteSearch candidates(text_, end, static_cast<char>(first), other);
    for (std::size_t at = candidates.From(section.bodyBegin); at < end; at = candidates.From(at + 1)) {
        if (!StartsLine(at) || text_[at] == ';') continue;
        const std::size_t nameEnd = MatchName(text_, at, wanted, true);
        if (nameEnd == std::string::npos) continue;
        std::size_t after = nameEnd;
        while (after < end && IsBlank(text_[after])) ++after;
        const std::size_t lineEnd = LineEndFrom(after);
        if (after < end && text_[after] == '=') {
            key.hasEquals = true;
            key.valueBegin = after + 1;
        } else if (after == lineEnd) {
            // Without '=', a value goes right after the name.
            key.valueBegin = nameEnd;
        } else {
            continue;
        }
        key.found = true;
        key.valueEnd = key.hasEquals ? lineEnd : nameEnd;
        Trim(text_, key.valueBegin, key.valueEnd);
        return key;
    }
    return key;
}

std::size_t IniDocument::NewKeyPosition(const SectionSpan& section, bool& eolFirst) const {
    // The last key line, found from the end of the section: trailing blank
    // lines and comments are passed over once each.
    std::size_t at = section.bodyEnd;
    while (at > section.bodyBegin) {
        while (at > section.bodyBegin && (IsBlank(text_[at - 1]) || IsLineEnd(text_[at - 1]))) --at;
        if (at == section.bodyBegin) break;
        std::size_t begin = at - 1;
        while (begin > section.bodyBegin && !IsLineEnd(text_[begin - 1])) --begin;
        std::size_t first = begin;
        while (IsBlank(text_[first])) ++first;
        if (text_[first] != ';') {
            const std::size_t end = LineEndFrom(first);
            const std::size_t terminator = TerminatorAt(end);
            eolFirst = terminator == 0;
            return end + terminator;
        }
        at = begin;
    }
    eolFirst = section.headerTerminator == 0;
    return section.headerEnd + section.headerTerminator;
}

bool IniDocument::Find(const std::string& section, const std::string& key, std::string& value) const {
    const SectionSpan found = FindSection(Trimmed(section));
    if (!found.found) return false;
    const KeySpan line = FindKey(found, Trimmed(key));
    if (!line.found) return false;
    value = ValueAsRead(text_, line.valueBegin, line.valueEnd);
    return true;
}

bool IniDocument::IsWritable(const std::string& section, const std::string& key, const std::string& value) {
    if (!IsWritableName(section) || !IsWritableName(key) || HoldsAny(value, "\r\n")) return false;
    const std::string name = Trimmed(key);
    return name.front() != '[' && name.front() != ';';
}

std::string IniDocument::LineEnding() const {
    const std::size_t end = text_.find_first_of("\r\n");
    if (end == std::string::npos) return "\r\n";
    return text_.substr(end, TerminatorAt(end));
}

IniDocument::SetResult IniDocument::Set(const std::string& section, const std::string& key, const std::string& value) {
    if (!IsWritable(section, key, value)) return SetResult::kRefused;
    const std::string sectionName = Trimmed(section);
    const std::string keyName = Trimmed(key);
    if (encoding_ != Encoding::kBytes &&
        !(utf16::IsValidUtf8(sectionName) && utf16::IsValidUtf8(keyName) && utf16::IsValidUtf8(value)))
        return SetResult::kRefused;
    const std::string text = EncodeValue(value);
    const SectionSpan found = FindSection(sectionName);
    const KeySpan line = found.found ? FindKey(found, keyName) : KeySpan();

    // The edit is made in one new copy of the text: the part before, the
    // insertion, the part after.
    std::size_t cut = text_.size();
    std::size_t resume = text_.size();
    std::string insert;
    if (line.found) {
        if (line.hasEquals && text_.compare(line.valueBegin, line.valueEnd - line.valueBegin, text) == 0)
            return SetResult::kUnchanged;
        // Only the value's bytes change; the key's spelling, blanks and the
        // line ending stay.
        cut = line.valueBegin;
        resume = line.valueEnd;
        insert = line.hasEquals ? text : "=" + text;
    } else if (found.found) {
        bool eolFirst = false;
        cut = resume = NewKeyPosition(found, eolFirst);
        const std::string eol = LineEnding();
        insert = (eolFirst ? eol : std::string()) + keyName + "=" + text + eol;
    } else {
        const std::string eol = LineEnding();
        if (text_.size() > mark_ && !IsLineEnd(text_.back())) insert = eol;
        insert += "[" + sectionName + "]" + eol + keyName + "=" + text + eol;
    }
    std::string edited;
    edited.reserve(cut + insert.size() + (text_.size() - resume));
    edited.append(text_, 0, cut).append(insert).append(text_, resume, std::string::npos);
    text_.swap(edited);
    remembered_ = false;
    return SetResult::kChanged;
}
