// SPDX-License-Identifier: MIT
// libFuzzer target for the INI reader and line editor.
//
// Input: three length bytes, then a section name, a key and a value of those
// lengths, then the INI text; whatever is short gets a default. Any text
// must read without a fault, lose no byte, find each key where a plain walk
// over its lines finds it, and take the edit so that the key reads back as
// written while every other key reads as before; a batch of edits leaves the
// bytes of the same edits made one by one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "IniDocument.h"

namespace {

std::string Take(const std::uint8_t*& data, std::size_t& size, std::size_t length, const char* fallback) {
    if (length > size) return fallback;
    std::string part(reinterpret_cast<const char*>(data), length);
    data += length;
    size -= length;
    return part;
}

std::string FoldAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return text;
}

std::string Trim(const std::string& text) {
    const char* blanks = " \t\v\f\x1a";
    const std::size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string::npos) return std::string();
    return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

std::string TrimmedFolded(const std::string& text) { return FoldAscii(Trim(text)); }

bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Names as the reader compares them: ASCII letters in either case, both bytes
// of a double-byte character as they are (in a UTF-16 text, handed over as
// UTF-8, every other character as it is).
bool SameName(const std::string& a, const std::string& b, bool doubleByte) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        if (doubleByte && IsLeadByte(ca) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
            ++i;
        } else if (FoldAscii(std::string(1, a[i])) != FoldAscii(std::string(1, b[i]))) {
            return false;
        }
    }
    return true;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

struct Seen {
    std::string section;
    std::string key;
    bool found;
    std::string value;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t lengths[3] = {0, 0, 0};
    for (std::size_t& length : lengths) {
        if (size == 0) break;
        length = *data++;
        --size;
    }
    const std::string section = Take(data, size, lengths[0], "BaseMgrSetting");
    const std::string key = Take(data, size, lengths[1], "SIPLocalPort");
    const std::string value = Take(data, size, lengths[2], "5070");
    const std::string text(reinterpret_cast<const char*>(data), size);

    IniDocument document(text);
    Check(document.Bytes() == text);
    const bool doubleByte = document.TextEncoding() == IniDocument::Encoding::kBytes;
    // The plain walk: every line in turn, each key under the section above it.
    std::vector<IniDocument::Line> lines;
    std::vector<std::size_t> sectionOf;  // index of the line's section line, or lines.size() before any
    std::size_t at = document.FirstLine();
    std::size_t sectionLine = static_cast<std::size_t>(-1);
    while (at < document.TextEnd()) {
        IniDocument::Line line = document.LineAt(at);
        Check(line.begin == at && line.end >= line.begin && line.terminator <= (doubleByte ? 2 : 4));
        at = line.end + line.terminator;
        if (line.kind == IniDocument::LineKind::kSection) sectionLine = lines.size();
        sectionOf.push_back(sectionLine);
        lines.push_back(std::move(line));
    }
    Check(at == document.TextEnd());
    // A lookup takes the first section of its name and the first key of its
    // name inside it.
    auto expected = [&](const std::string& sectionName, const std::string& keyName, std::string& value) {
        std::size_t first = static_cast<std::size_t>(-1);
        for (std::size_t i = 0; i < lines.size() && first == static_cast<std::size_t>(-1); ++i) {
            if (lines[i].kind == IniDocument::LineKind::kSection && SameName(lines[i].name, sectionName, doubleByte))
                first = i;
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (sectionOf[i] == first && first != static_cast<std::size_t>(-1) &&
                lines[i].kind == IniDocument::LineKind::kKey && SameName(lines[i].name, keyName, doubleByte)) {
                value = lines[i].value;
                return true;
            }
        }
        return false;
    };
    std::vector<Seen> seen;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != IniDocument::LineKind::kKey) continue;
        const std::string sectionName = sectionOf[i] < lines.size() ? lines[sectionOf[i]].name : std::string();
        Seen entry{sectionName, lines[i].name, false, std::string()};
        entry.found = document.Find(entry.section, entry.key, entry.value);
        std::string model;
        const bool modelFound = expected(entry.section, entry.key, model);
        Check(entry.found == modelFound && entry.value == model);
        seen.push_back(entry);
    }
    {
        std::string found;
        std::string model;
        const bool hit = document.Find(section, key, found);
        Check(hit == expected(Trim(section), Trim(key), model) && (!hit || found == model));
    }

    {
        // A batch leaves the bytes of the same edits made one by one: the
        // key twice (in another case the second time, with another value),
        // another key of its section, another section.
        std::string otherCase = key;
        for (char& c : otherCase) {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) c = static_cast<char>(c ^ 0x20);
        }
        const IniDocument::Edit edits[] = {{section, key, value},
                                           {section, "EnableIPv6", "1"},
                                           {"New", key, value},
                                           {section, otherCase, value + "2"},
                                           {section, key, value}};
        for (std::size_t count = 1; count <= 5; ++count) {
            IniDocument oneByOne(text);
            bool refused = false;
            for (std::size_t e = 0; e < count; ++e)
                refused =
                    oneByOne.Set(edits[e].section, edits[e].key, edits[e].value) == IniDocument::SetResult::kRefused ||
                    refused;
            IniDocument batch(text);
            const bool wouldChange = batch.WouldChange(edits, count);
            const IniDocument::SetResult all = batch.SetAll(edits, count);
            if (refused) {
                Check(all == IniDocument::SetResult::kRefused && batch.Bytes() == text);
                continue;
            }
            Check(batch.Bytes() == oneByOne.Bytes() && batch.TextEnd() == oneByOne.TextEnd());
            const bool changed = batch.Bytes() != text;
            Check(wouldChange == changed &&
                  all == (changed ? IniDocument::SetResult::kChanged : IniDocument::SetResult::kUnchanged));
        }
    }

    const IniDocument::SetResult result = document.Set(section, key, value);
    if (result == IniDocument::SetResult::kRefused) {
        // A UTF-16 text also refuses what is not UTF-8.
        Check(!IniDocument::IsWritable(section, key, value) ||
              document.TextEncoding() != IniDocument::Encoding::kBytes);
        Check(document.Bytes() == text);
        return 0;
    }
    if (result == IniDocument::SetResult::kUnchanged) Check(document.Bytes() == text);
    std::string readBack;
    Check(document.Find(section, key, readBack) && readBack == value);
    const IniDocument reread(document.Bytes());
    Check(reread.Find(section, key, readBack) && readBack == value);
    for (const Seen& entry : seen) {
        if (TrimmedFolded(entry.section) == TrimmedFolded(section) && TrimmedFolded(entry.key) == TrimmedFolded(key))
            continue;
        std::string now;
        const bool found = reread.Find(entry.section, entry.key, now);
        Check(found == entry.found && now == entry.value);
    }
    return 0;
}
