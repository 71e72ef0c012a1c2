// SPDX-License-Identifier: MIT
// The trace sink of include/BaseMgrTraceSink.h: the trace object's own sink
// forwarding each line as plain C text, for hosts built by any compiler.
#include <new>
#include <string>
#include <type_traits>

#include "BaseMgrTraceSink.h"
#include "CiMORVTrace.h"
#include "os/CriticalSection.h"
#include "os/Export.h"

namespace {

struct PlainSink {
    BaseMgrTraceSinkFn sink;
    void* context;
};

void ForwardLine(void* context, int level, const std::string& module, const std::string& file, int line,
                 const std::string& message) {
    const PlainSink* plain = static_cast<const PlainSink*>(context);
    plain->sink(plain->context, level, module.c_str(), file.c_str(), line, message.c_str());
}

// Guards registered, and makes registrations one at a time. Taken before the
// trace object's lock, never inside it.
os::CriticalSection registrationLock;
// The sink in use; one small record, left to the process at unload: a line
// traced from another library's static destructor may still come.
PlainSink* registered = nullptr;

}  // namespace

extern "C" OS_EXPORT int BASEMGR_TRACE_CALL SetBaseMgrTraceSink(BaseMgrTraceSinkFn sink, void* context, int console) {
    PlainSink* next = nullptr;
    if (sink != nullptr) {
        next = new (std::nothrow) PlainSink{sink, context};
        if (next == nullptr) return -1;
    }
    os::CriticalSectionGuard guard(registrationLock);
    CiMORVTrace* trace = nullptr;
    try {
        trace = CiMORVTrace::instance(std::string());
    } catch (const std::bad_alloc&) {
        delete next;
        return -1;
    }
    // SetSink waits for a line in progress, so the old record is unused after it.
    trace->SetSink(next != nullptr ? &ForwardLine : nullptr, next);
    trace->SetConsoleOutput(console != 0);
    delete registered;
    registered = next;
    return 0;
}

static_assert(std::is_same<decltype(&SetBaseMgrTraceSink), SetBaseMgrTraceSinkFn>::value,
              "the export must match its type in the public header");
