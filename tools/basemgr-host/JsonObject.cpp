// SPDX-License-Identifier: MIT
#include "JsonObject.h"

#include <cstdio>

#include "os/EscapedText.h"

std::string JsonString(const std::string& text) {
    std::string out;
    os::AppendJsonString(out, text);
    return out;
}

void JsonObject::AddName(const char* name) {
    if (!fields_.empty()) fields_ += ',';
    fields_ += JsonString(name);
    fields_ += ':';
}

JsonObject& JsonObject::Add(const char* name, const std::string& value) {
    AddName(name);
    fields_ += JsonString(value);
    return *this;
}

// Without this overload a string literal would convert to bool and be written as true.
JsonObject& JsonObject::Add(const char* name, const char* value) { return Add(name, std::string(value)); }

JsonObject& JsonObject::Add(const char* name, long long value) {
    AddName(name);
    fields_ += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::Add(const char* name, bool value) {
    AddName(name);
    fields_ += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::Append(const JsonObject& other) {
    // A comma is needed only between two non-empty parts.
    if (!fields_.empty() && !other.fields_.empty()) fields_ += ',';
    fields_ += other.fields_;
    return *this;
}

std::string JsonObject::Text() const { return "{" + fields_ + "}"; }
