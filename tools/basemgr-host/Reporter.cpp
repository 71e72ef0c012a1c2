// SPDX-License-Identifier: MIT
#include "Reporter.h"

#include <cstdio>

#include "os/EscapedText.h"

Reporter::Reporter(bool json, bool quiet, std::FILE* out, std::FILE* err)
    : json_(json), quiet_(quiet), out_(out), err_(err) {}

void Reporter::Write(std::FILE* stream, const std::string& line) {
    std::fputs(line.c_str(), stream);
    std::fputc('\n', stream);
    // Each line as it happens, also into a pipe.
    std::fflush(stream);
}

void Reporter::Step(const char* label, const std::string& text, const char* event, const JsonObject& fields) {
    if (!quiet_) Result(label, text, event, fields);
}

void Reporter::Result(const char* label, const std::string& text, const char* event, const JsonObject& fields) {
    if (json_) {
        Write(out_, JsonObject().Add("event", event).Append(fields).Text());
    } else {
        Write(out_, std::string(label) + ": " + os::EscapedUtf8(text));
    }
}

void Reporter::TimerReport(long long elapsedMs, int total, int id) {
    if (json_) {
        Write(
            out_,
            JsonObject().Add("event", "report").Add("elapsed_ms", elapsedMs).Add("total", total).Add("id", id).Text());
        return;
    }
    char line[128];
    // Hundredths are cut, not rounded: 1239 ms prints as 1.23 s, and 1050 ms as 1.05 s thanks to
    // the zero padding.
    std::snprintf(line, sizeof(line), "report: %lld.%02lld s since start, total %d, timer %d", elapsedMs / 1000,
                  (elapsedMs % 1000) / 10, total, id);
    Write(out_, line);
}

void Reporter::Error(const std::string& message, const JsonObject& fields) {
    Write(err_, "basemgr-host: " + os::EscapedUtf8(message));
    if (json_) Write(out_, JsonObject().Add("event", "error").Add("message", message).Append(fields).Text());
}
