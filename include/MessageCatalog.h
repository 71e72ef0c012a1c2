// SPDX-License-Identifier: MIT
// The message catalog: the constant texts a host shows for the component's
// results (row 81, for one, when StartUA fails), in English, Simplified and
// Traditional Chinese. Link the static library BaseMgrCatalog; the tables are
// constant data, safe to read from any thread at any time.
#ifndef BASEMGR_MESSAGECATALOG_H
#define BASEMGR_MESSAGECATALOG_H

// One catalog entry: a short text for status lines and a fuller one.
struct MessageRow {
    const char* summary;
    const char* detail;
};

// Indexed by trace level: 0 critical, 1 error, 2 warning, 3 information.
extern const char* const TraceLevelNames[4];

// Row n means the same thing in every language. Rows 1 to 50 stand for the
// SIP responses 100 to 606 in ascending order. The Chinese texts are GBK.
extern const MessageRow EnglishMessages[111];
extern const MessageRow SimplifiedChineseMessages[111];
extern const MessageRow TraditionalChineseMessages[111];

extern const char* const UriSchemes[3];

#endif  // BASEMGR_MESSAGECATALOG_H
