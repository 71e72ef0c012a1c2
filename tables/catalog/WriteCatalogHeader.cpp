// SPDX-License-Identifier: MIT
// Writes include/MessageCatalogTables.h from the compiled catalog: the same
// tables as constant data in a header alone, every byte outside printable
// ASCII as an octal escape, so that any C++17 compiler reads it the same
// whatever its source and execution charsets.
// Usage: write-catalog-header FILE          writes FILE
//        write-catalog-header --check FILE  exit 1 when FILE differs
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "MessageCatalog.h"

namespace {

constexpr int kRowCount = 111;

std::string Literal(const char* text) {
    std::string out = "\"";
    for (const unsigned char c : std::string(text)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            // Octal, not hex: an octal escape ends after three digits, a hex
            // one would swallow a following letter a to f.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out += escape;
        }
    }
    return out + "\"";
}

void WriteTable(std::ostream& out, const char* name, const MessageRow* rows) {
    out << "inline constexpr MessageRow " << name << "[" << kRowCount << "] = {\n";
    for (int row = 0; row < kRowCount; ++row) {
        char number[16];
        std::snprintf(number, sizeof number, "%3d", row);
        out << "    /* " << number << " */ {" << Literal(rows[row].summary) << ", " << Literal(rows[row].detail)
            << "},\n";
    }
    out << "};\n\n";
}

void WriteList(std::ostream& out, const char* name, const char* const* texts, int count) {
    out << "inline constexpr const char* " << name << "[" << count << "] = {";
    for (int i = 0; i < count; ++i) out << (i == 0 ? "" : ", ") << Literal(texts[i]);
    out << "};\n\n";
}

std::string Header() {
    std::ostringstream out;
    out << "// SPDX-License-Identifier: MIT\n"
           "// The message catalog in this header alone: the tables of MessageCatalog.h\n"
           "// as constant data, for a host that cannot link the static library\n"
           "// BaseMgrCatalog (one built with Microsoft's compiler: the library in the\n"
           "// Windows .zip is mingw-w64's). The same names in namespace BaseMgrCatalog\n"
           "// and the same bytes, the Chinese texts GBK, written as escapes. C++17.\n"
           "//\n"
           "// Generated from the compiled catalog by tables/catalog/WriteCatalogHeader.cpp\n"
           "// (cmake --build <build> --target catalog-header); a test checks that it\n"
           "// is current. Do not edit.\n"
           "#ifndef BASEMGR_MESSAGECATALOGTABLES_H\n"
           "#define BASEMGR_MESSAGECATALOGTABLES_H\n\n"
           "#include \"MessageCatalog.h\"\n\n"
           "// clang-format off\n"
           "namespace BaseMgrCatalog {\n\n";
    WriteList(out, "TraceLevelNames", TraceLevelNames, 4);
    WriteTable(out, "EnglishMessages", EnglishMessages);
    WriteTable(out, "SimplifiedChineseMessages", SimplifiedChineseMessages);
    WriteTable(out, "TraditionalChineseMessages", TraditionalChineseMessages);
    WriteList(out, "UriSchemes", UriSchemes, 3);
    out << "}  // namespace BaseMgrCatalog\n// clang-format on\n\n#endif  // BASEMGR_MESSAGECATALOGTABLES_H\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: write-catalog-header [--check] FILE\n");
        return 2;
    }
    const char* file = argv[argc - 1];
    const std::string header = Header();
    if (check) {
        std::ifstream in(file, std::ios::binary);
        const std::string current((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (current == header) return 0;
        std::fprintf(stderr, "%s is not what the compiled catalog gives: rebuild the target catalog-header\n", file);
        return 1;
    }
    std::ofstream out(file, std::ios::binary);
    out << header;
    return out.good() ? 0 : 1;
}
