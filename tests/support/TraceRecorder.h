// SPDX-License-Identifier: MIT
// Records the trace lines written while it lives (through the trace
// library's sink), and keeps them off the console.
#ifndef TESTS_TRACERECORDER_H
#define TESTS_TRACERECORDER_H

#include <mutex>
#include <string>
#include <vector>

struct TraceRecord {
    int level;
    std::string module;
    std::string file;
    int line;
    std::string message;
};

class TraceRecorder {
public:
    TraceRecorder();
    ~TraceRecorder();
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    std::vector<TraceRecord> Lines();
    // Lines with this module and message.
    int Count(const std::string& module, const std::string& message);

private:
    static void Sink(void* context, int level, const std::string& module, const std::string& file, int line,
                     const std::string& message);

    std::mutex mutex_;  // guards lines_
    std::vector<TraceRecord> lines_;
};

#endif
