// SPDX-License-Identifier: MIT
// The trace library: one process-wide trace object that writes the client's
// trace lines to stderr and, when a host registers one, to a sink.
#ifndef IMORVTRACE_CIMORVTRACE_H
#define IMORVTRACE_CIMORVTRACE_H

#include <string>

#include "os/CriticalSection.h"
#include "os/Export.h"

#if defined(IMORVTRACE_BUILD)
#define IMORVTRACE_API OS_EXPORT
#else
#define IMORVTRACE_API OS_IMPORT
#endif

// Levels: 0 critical, 1 error, 2 warning, 3 information.
enum TraceLevel { kTraceCritical = 0, kTraceError = 1, kTraceWarning = 2, kTraceInfo = 3 };

// Receives every line that passes the level filter, with its fields as given
// (the message in its original bytes). Called on the tracing thread.
using TraceSink = void (*)(void* context, int level, const std::string& module, const std::string& file, int line,
                           const std::string& message);

OS_OWN_NAMES_BEGIN

class IMORVTRACE_API CiMORVTrace {
public:
    // The process-wide trace object; never null. The name is accepted for
    // compatibility and selects nothing.
    static CiMORVTrace* instance(const std::string& name);

    // Writes one line: time, level name, module, file:line, message. Dropped
    // when level is above the current trace level. On stderr a message is
    // shown converted from GBK to UTF-8, unless it is UTF-8 already, with
    // control characters and line breaks escaped (os/EscapedText.h); the sink
    // gets the message as it is.
    void Traceout(int level, const std::string& module, const std::string& file, int line, const std::string& message);

    // Lines above this level are dropped; 3 (everything) until first set.
    // Changes nothing once the host has chosen the level.
    void SetTraceLevel(int level);
    int GetTraceLevel();
    // The host's choice (SetBaseMgrTraceLevel): the level from now on, which
    // SetTraceLevel no longer changes.
    void ChooseTraceLevel(int level);

    // Registers (or with null, removes) the sink. Lines still go to stderr
    // unless SetConsoleOutput(false).
    void SetSink(TraceSink sink, void* context);
    void SetConsoleOutput(bool enabled);

private:
    CiMORVTrace();

    // Guards every member below, and serialises whole lines.
    os::CriticalSection lock_;
    int level_;
    bool levelChosen_;
    TraceSink sink_;
    void* sinkContext_;
    bool console_;
};

OS_OWN_NAMES_END

#endif
