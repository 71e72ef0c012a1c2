#ifndef BASEMGR_BASEMGRDEFS_H
#define BASEMGR_BASEMGRDEFS_H

// Definitions shared by the component's sources. The tables are defined once,
// in MessageCatalog.cpp; here they are only declared, so every includer sees
// the same objects.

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

#endif // BASEMGR_BASEMGRDEFS_H
