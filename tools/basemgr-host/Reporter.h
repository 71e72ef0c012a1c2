// SPDX-License-Identifier: MIT
// Everything the program tells its user: one line per step of the run, one per
// timer report, and errors. For people (stdout, errors on stderr) or, with
// --json, one JSON object per line on stdout (errors on stderr as well).
// Texts name files, paths and the user's arguments: every line is UTF-8 with
// control characters, line breaks and invalid bytes shown as escapes (\n,
// \x1B, os/EscapedText.h), so that each event stays one line and nothing
// reaches the terminal as a command.
#ifndef BASEMGR_HOST_REPORTER_H
#define BASEMGR_HOST_REPORTER_H

#include <cstdio>
#include <string>

#include "JsonObject.h"

class Reporter {
public:
    Reporter(bool json, bool quiet, std::FILE* out, std::FILE* err);

    // A step of the run: "label: text" for people; for scripts the event's
    // fields, "event" first. Left out with --quiet.
    void Step(const char* label, const std::string& text, const char* event, const JsonObject& fields);
    // The same, shown also with --quiet: what the user asked to see.
    void Result(const char* label, const std::string& text, const char* event, const JsonObject& fields);
    // A timer report; always shown.
    void TimerReport(long long elapsedMs, int total, int id);
    // A failure: always shown, on stderr, and as an "error" event with --json
    // (with fields after the message).
    void Error(const std::string& message, const JsonObject& fields = JsonObject());

private:
    void Write(std::FILE* stream, const std::string& line);

    bool json_;
    bool quiet_;
    std::FILE* out_;
    std::FILE* err_;
};

#endif
