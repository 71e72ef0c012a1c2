// Lets a host take the client's trace lines (the component's warnings and
// errors) into its own log. Plain C, so a host built with any compiler can use
// it: the trace library (imorvtrace.dll / libimorvtrace.so) is loaded with the
// component, and the host finds these functions there by name, as it finds
// GetBaseMgrService in the component.
#ifndef IMORVTRACE_TRACESINK_H
#define IMORVTRACE_TRACESINK_H

#if defined(IMORVTRACE_BUILD)
#include "os/Export.h"
#define IMORVTRACE_SINK_API OS_EXPORT
#else
#define IMORVTRACE_SINK_API
#endif

extern "C" {

// Receives one trace line: level (0 critical, 1 error, 2 warning, 3
// information), the module, the source file relative to the source tree
// ("src/BaseMgr/UserAgent.cpp") and line, and the message in its original
// bytes (the Chinese texts in GBK). The strings live only for the call.
// Called on the thread that traces, one line at a time: keep it short, and do
// not call into the component from it.
typedef void (*ImorvTraceLineSink)(void* context, int level, const char* module, const char* file, int line,
                                   const char* message);

// Registers the sink (null removes it); at most one at a time. Once this
// returns, the earlier sink is called no more. 0 done, -1 out of memory.
// Export "ImorvTraceSetSink".
IMORVTRACE_SINK_API int ImorvTraceSetSink(ImorvTraceLineSink sink, void* context);
typedef int (*ImorvTraceSetSinkFn)(ImorvTraceLineSink sink, void* context);

// Whether lines also go to stderr (nonzero, the default) or only to the sink.
// 0 done, -1 out of memory. Export "ImorvTraceSetConsoleOutput".
IMORVTRACE_SINK_API int ImorvTraceSetConsoleOutput(int enabled);
typedef int (*ImorvTraceSetConsoleOutputFn)(int enabled);
}

#endif
