// SPDX-License-Identifier: MIT
// One JSON object, built field by field, written on one line.
#ifndef BASEMGR_HOST_JSONOBJECT_H
#define BASEMGR_HOST_JSONOBJECT_H

#include <string>

class JsonObject {
public:
    JsonObject& Add(const char* name, const std::string& value);
    JsonObject& Add(const char* name, const char* value);
    JsonObject& Add(const char* name, long long value);
    JsonObject& Add(const char* name, int value) { return Add(name, static_cast<long long>(value)); }
    JsonObject& Add(const char* name, bool value);
    // Every field of other, after this object's own.
    JsonObject& Append(const JsonObject& other);

    // {"name":value,...}
    std::string Text() const;

private:
    void AddName(const char* name);

    std::string fields_;
};

// The text as a JSON string, quotes included. Bytes that are not valid UTF-8
// are not expected: every text is converted before it gets here.
std::string JsonString(const std::string& text);

#endif
