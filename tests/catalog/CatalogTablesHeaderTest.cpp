// SPDX-License-Identifier: MIT
// The header-only tables (MessageCatalogTables.h) against the compiled ones:
// every text the same bytes, so a host may use either.
#include <gtest/gtest.h>

#include <string>

#include "MessageCatalog.h"
#include "MessageCatalogTables.h"

namespace {

struct TablePair {
    const char* name;
    const MessageRow* compiled;
    const MessageRow* header;
};

TEST(CatalogTablesHeader, HoldsTheCompiledTextsByteForByte) {
    const TablePair pairs[] = {{"English", EnglishMessages, BaseMgrCatalog::EnglishMessages},
                               {"Simplified", SimplifiedChineseMessages, BaseMgrCatalog::SimplifiedChineseMessages},
                               {"Traditional", TraditionalChineseMessages, BaseMgrCatalog::TraditionalChineseMessages}};
    for (const TablePair& pair : pairs) {
        for (int row = 0; row < 111; ++row) {
            SCOPED_TRACE(std::string(pair.name) + " row " + std::to_string(row));
            EXPECT_EQ(std::string(pair.header[row].summary), std::string(pair.compiled[row].summary));
            EXPECT_EQ(std::string(pair.header[row].detail), std::string(pair.compiled[row].detail));
        }
    }
    static_assert(sizeof(BaseMgrCatalog::EnglishMessages) == sizeof(EnglishMessages), "row count");
    for (int level = 0; level < 4; ++level)
        EXPECT_EQ(std::string(BaseMgrCatalog::TraceLevelNames[level]), TraceLevelNames[level]);
    for (int scheme = 0; scheme < 3; ++scheme)
        EXPECT_EQ(std::string(BaseMgrCatalog::UriSchemes[scheme]), UriSchemes[scheme]);
}

// GBK as written: row 0 of the Chinese tables is the two characters for
// "unknown", CEB4 D6AA, whatever charset this file is compiled with.
TEST(CatalogTablesHeader, ChineseTextsAreGbkEscapes) {
    EXPECT_EQ(std::string(BaseMgrCatalog::SimplifiedChineseMessages[0].summary), "\xCE\xB4\xD6\xAA");
    EXPECT_EQ(std::string(BaseMgrCatalog::TraditionalChineseMessages[0].summary), "\xCE\xB4\xD6\xAA");
}

}  // namespace
