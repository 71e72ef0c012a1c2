// libFuzzer target for the INI reader and line editor.
//
// Input: three length bytes, then a section name, a key and a value of those
// lengths, then the INI text; whatever is short gets a default. Any text
// must read without a fault, lose no byte, and take the edit so that the key
// reads back as written while every other key reads as before.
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

std::string TrimmedFolded(const std::string& text) {
    const char* blanks = " \t\v\f\x1a";
    const std::size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string::npos) return std::string();
    return FoldAscii(text.substr(begin, text.find_last_not_of(blanks) - begin + 1));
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
    std::size_t at = 0;
    std::vector<Seen> seen;
    std::string currentSection;
    for (const IniDocument::Line& line : document.Lines()) {
        Check(line.begin == at && line.end >= line.begin && line.terminator <= 2);
        at = line.end + line.terminator;
        if (line.kind == IniDocument::LineKind::kSection) currentSection = line.name;
        if (line.kind == IniDocument::LineKind::kKey) {
            Seen entry{currentSection, line.name, false, std::string()};
            entry.found = document.Find(entry.section, entry.key, entry.value);
            seen.push_back(entry);
        }
    }
    Check(at == text.size());

    const IniDocument::SetResult result = document.Set(section, key, value);
    if (result == IniDocument::SetResult::kRefused) {
        Check(!IniDocument::IsWritable(section, key, value));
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
