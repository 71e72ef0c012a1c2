// SPDX-License-Identifier: MIT
#include "TraceRecorder.h"

#include "CiMORVTrace.h"

TraceRecorder::TraceRecorder() {
    CiMORVTrace* trace = CiMORVTrace::instance(std::string());
    trace->SetSink(&TraceRecorder::Sink, this);
    trace->SetConsoleOutput(false);
}

TraceRecorder::~TraceRecorder() {
    CiMORVTrace* trace = CiMORVTrace::instance(std::string());
    // Without this the trace would keep a pointer to a destroyed recorder.
    trace->SetSink(nullptr, nullptr);
    // Turns the console on whatever its setting was before the constructor.
    trace->SetConsoleOutput(true);
}

std::vector<TraceRecord> TraceRecorder::Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

int TraceRecorder::Count(const std::string& module, const std::string& message) {
    int count = 0;
    // Walks the copy Lines() returns, so the mutex is free during the comparisons.
    for (const TraceRecord& record : Lines())
        if (record.module == module && record.message == message) ++count;
    return count;
}

void TraceRecorder::Sink(void* context, int level, const std::string& module, const std::string& file, int line,
                         const std::string& message) {
    // The context is the this pointer the constructor gave to SetSink.
    auto* self = static_cast<TraceRecorder*>(context);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->lines_.push_back(TraceRecord{level, module, file, line, message});
}
