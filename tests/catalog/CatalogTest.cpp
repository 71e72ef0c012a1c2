// SPDX-License-Identifier: MIT
#include "MessageCatalog.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Recode.h"

// The expected texts here are UTF-8; only the catalog's own unit is built
// with the GBK execution charset.
static_assert(sizeof("中") == 4, "build this file with a UTF-8 execution charset");

// Defined in CatalogOtherUnit.cpp; the order of its five addresses must match the list in
// IncludersShareOneCopyOfEachTable.
std::array<const void*, 5> CatalogAddressesFromOtherUnit();

namespace {

struct Table {
    const char* name;
    const MessageRow* rows;
};

const Table kAllTables[] = {{"English", EnglishMessages},
                            {"Simplified", SimplifiedChineseMessages},
                            {"Traditional", TraditionalChineseMessages}};
const Table kChineseTables[] = {{"Simplified", SimplifiedChineseMessages}, {"Traditional", TraditionalChineseMessages}};

constexpr std::size_t kRowCount = 111;
// Stays English, and so ASCII, in the Chinese tables too.
constexpr std::size_t kReservedRow = 14;

// Both texts of these rows are empty strings, not null, in all three tables.
bool IsEmptyRow(std::size_t row) { return row == 75 || row == 80 || row == 85; }

bool IsAscii(const std::string& text) {
    for (const char c : text) {
        // Plain char may be signed: the GBK byte 0xCE would then be -50 and pass as ASCII without
        // the cast.
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// Calls `check(row, text, where)` for both texts of every row of `tables`.
template <std::size_t N, typename Check>
void ForEachText(const Table (&tables)[N], Check check) {
    for (const Table& table : tables) {
        for (std::size_t row = 0; row < kRowCount; ++row) {
            const MessageRow& r = table.rows[row];
            const std::string where = std::string(table.name) + " row " + std::to_string(row);
            check(row, r.summary, where + " summary");
            check(row, r.detail, where + " detail");
        }
    }
}

TEST(MessageCatalog, MessageTablesHave111Rows) {
    // The other tests index up to kRowCount without asking the arrays, so this bound must hold for
    // them to stay inside.
    EXPECT_EQ(std::size(EnglishMessages), kRowCount);
    EXPECT_EQ(std::size(SimplifiedChineseMessages), kRowCount);
    EXPECT_EQ(std::size(TraditionalChineseMessages), kRowCount);
}

TEST(MessageCatalog, TraceLevelNamesAndUriSchemes) {
    EXPECT_EQ(std::vector<std::string>(std::begin(TraceLevelNames), std::end(TraceLevelNames)),
              (std::vector<std::string>{"CRIT", "ERRO", "WARN", "INFO"}));
    EXPECT_EQ(std::vector<std::string>(std::begin(UriSchemes), std::end(UriSchemes)),
              (std::vector<std::string>{"sip:", "tel:", "mailto:"}));
}

TEST(MessageCatalog, NoNullTextAndOnlyRows75_80_85Empty) {
    ForEachText(kAllTables, [](std::size_t row, const char* text, const std::string& where) {
        // ASSERT leaves only the lambda, which is enough to keep the next line from reading
        // through null; the walk goes on with the next text.
        ASSERT_NE(text, nullptr) << where;
        // Comparing two booleans checks both ways: text in row 75 fails, and so does an empty row
        // 76.
        EXPECT_EQ(*text == '\0', IsEmptyRow(row)) << where;
    });
}

TEST(MessageCatalog, Row93EndsInOneBlank) {
    for (const Table& table : kAllTables) {
        for (const std::string text : {table.rows[93].summary, table.rows[93].detail}) {
            // Two characters are the least that the index size - 2 allows. "Local Number " has 13,
            // so the blank is at 12 and the r before it at 11.
            ASSERT_GE(text.size(), 2u) << table.name;
            EXPECT_EQ(text.back(), ' ') << table.name;
            EXPECT_NE(text[text.size() - 2], ' ') << table.name;
        }
    }
}

TEST(MessageCatalog, EnglishRowsReadExactly) {
    struct Case {
        std::size_t row;
        const char* summary;
        const char* detail;
    };
    const Case cases[] = {
        {0, "Unknown", "Unknown"},
        {3, "Forwarded", "Call Being Forwarded"},
        {11, "Call failure", "Alternative Service"},
        {30, "Call failure", "Call/Transaction Doesn't Exist"},
        {49, "Doesn't exist", "Doesn't Exist Anywhere"},
        {50, "Not acceptable", "Not Acceptable"},
        {51, "UnRegistered", "SIP unRegistered"},
        {76, "Second call failure", "Failed call failure"},
        {82, "Communication failure.UA maybe not started yet", "Communication failure.UA maybe not started yet"},
        {93, "Local Number ", "Local Number "},
        {106, "The anonymous card number,Prefix and password can not be empty.",
         "The anonymous card number,Prefix and password can not be empty."},
        {107, "The call does't exist", "The call does't exist"},
        {110, "Transfer process", "Transfer process"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(EnglishMessages[c.row].summary, c.summary) << "row " << c.row;
        EXPECT_STREQ(EnglishMessages[c.row].detail, c.detail) << "row " << c.row;
    }
    const Table english[] = {{"English", EnglishMessages}};
    ForEachText(english,
                [](std::size_t, const char* text, const std::string& where) { EXPECT_TRUE(IsAscii(text)) << where; });
}

TEST(MessageCatalog, SettledChineseRowsReadExactlyAsUtf8) {
    struct Case {
        std::size_t row;
        MessageRow simplified;
        MessageRow traditional;
    };
    const Case cases[] = {
        {0, {"未知", "未知"}, {"未知", "未知"}},
        {1, {"接续中...", "正在处理"}, {"接續中...", "正在處理"}},
        {8, {"用户不存在", "该用户已被永久删除"}, {"用戶不存在", "該用戶已被永久刪除"}},
        {14, {"Reserved", "Reserved for future use"}, {"Reserved", "Reserved for future use"}},
        {15, {"请求被禁止", "服务器禁止了此请求"}, {"呼叫被禁止", "伺服器禁止了此請求"}},
        {81,
         {"通讯代理服务进程启动失败！是否尝试再次启动？", "通讯代理服务进程启动失败！是否尝试再次启动？"},
         {"通訊代理服務進程啟動失敗！是否嘗試再次啟動？", "通訊代理服務進程啟動失敗！是否嘗試再次啟動？"}},
        {93, {"本机号码 ", "本机号码 "}, {"本機號碼 ", "本機號碼 "}},
        {108, {"内存不足", "内存不足"}, {"記憶體不足", "記憶體不足"}},
        {109, {"转移成功.", "转移成功"}, {"轉移成功.", "轉移成功"}},
        {110, {"正在转移", "正在转移"}, {"正在轉移", "正在轉移"}},
    };
    // A failed conversion becomes a text that no expected row has, so it shows up as an ordinary
    // mismatch instead of an empty optional to guard at each use.
    const auto asUtf8 = [](const char* gbk) { return Recode(gbk, Charset::Gbk, Charset::Utf8).value_or("<not GBK>"); };
    for (const Case& c : cases) {
        const MessageRow& s = SimplifiedChineseMessages[c.row];
        const MessageRow& t = TraditionalChineseMessages[c.row];
        EXPECT_EQ(asUtf8(s.summary), c.simplified.summary) << "row " << c.row;
        EXPECT_EQ(asUtf8(s.detail), c.simplified.detail) << "row " << c.row;
        EXPECT_EQ(asUtf8(t.summary), c.traditional.summary) << "row " << c.row;
        EXPECT_EQ(asUtf8(t.detail), c.traditional.detail) << "row " << c.row;
    }
}

TEST(MessageCatalog, ChineseTextsAreGbkThatRoundTrips) {
    ForEachText(kChineseTables, [](std::size_t, const char* text, const std::string& where) {
        const std::optional<std::string> utf8 = Recode(text, Charset::Gbk, Charset::Utf8);
        ASSERT_TRUE(utf8.has_value()) << where;
        // Encoding again must give the very same bytes, which rules out a byte pair that decodes
        // to a character normally written with another pair.
        EXPECT_EQ(Recode(*utf8, Charset::Utf8, Charset::Gbk), std::optional<std::string>(text)) << where;
    });
}

TEST(MessageCatalog, NoChineseTextLeftInEnglishButRow14) {
    ForEachText(kChineseTables, [](std::size_t row, const char* text, const std::string& where) {
        if (!IsEmptyRow(row)) {
            // Equality works both ways: row 14 must be pure ASCII, and each other text needs at
            // least one byte of 0x80 or above. Empty rows are left out because IsAscii is true for
            // them.
            EXPECT_EQ(IsAscii(text), row == kReservedRow) << where;
        }
    });
}

// GB2312 holds no traditional-only characters and Big5 no simplified-only
// ones, so each table staying inside its own set shows its script.
TEST(MessageCatalog, EachChineseTableKeepsToItsScript) {
    const std::pair<Table, Charset> tables[] = {{{"Simplified", SimplifiedChineseMessages}, Charset::Gb2312},
                                                {{"Traditional", TraditionalChineseMessages}, Charset::Big5}};
    for (const auto& [table, script] : tables) {
        const Table one[] = {table};
        // C++17 does not let a lambda capture a structured binding by name, so script is copied
        // into a capture of its own.
        ForEachText(one, [script = script](std::size_t, const char* text, const std::string& where) {
            const std::optional<std::string> utf8 = Recode(text, Charset::Gbk, Charset::Utf8);
            ASSERT_TRUE(utf8.has_value()) << where;
            EXPECT_TRUE(Recode(*utf8, Charset::Utf8, script).has_value()) << where;
        });
    }
}

TEST(MessageCatalog, IncludersShareOneCopyOfEachTable) {
    // The arrays decay to the addresses of their first elements, so equal texts in a second copy
    // would still fail.
    const std::array<const void*, 5> here = {TraceLevelNames, EnglishMessages, SimplifiedChineseMessages,
                                             TraditionalChineseMessages, UriSchemes};
    EXPECT_EQ(CatalogAddressesFromOtherUnit(), here);
}

}  // namespace
