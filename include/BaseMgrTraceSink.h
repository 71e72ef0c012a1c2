// SPDX-License-Identifier: MIT
// The component's trace lines in the host's own log.
//
// The trace library, shipped beside the component and loaded with it
// (imorvtrace.dll, libbasemgr-imorvtrace.so), exports "SetBaseMgrTraceSink" and
// "SetBaseMgrTraceLevel"; a host finds them by name, as it finds
// GetBaseMgrService. Plain C types only, so a host built by any compiler can
// use them.
#ifndef BASEMGR_BASEMGRTRACESINK_H
#define BASEMGR_BASEMGRTRACESINK_H

// Both sides use the C calling convention. Named where a compiler knows
// several, since a 32-bit host may compile with another default (/Gz).
#if defined(_MSC_VER) || defined(__cdecl)
#define BASEMGR_TRACE_CALL __cdecl
#else
#define BASEMGR_TRACE_CALL
#endif

extern "C" {

// One trace line: level 0 critical, 1 error, 2 warning, 3 information; the
// module, the source file and line that wrote it, and the message (Chinese
// texts in GBK). The texts are valid only during the call. Called on the
// thread that writes the line, one line at a time: keep it short, and call
// neither the component nor SetBaseMgrTraceSink from it.
typedef void(BASEMGR_TRACE_CALL* BaseMgrTraceSinkFn)(void* context, int level, const char* module, const char* file,
                                                     int line, const char* message);

// Registers sink with its context, replacing any earlier one, or with null
// removes it; console 0 stops the lines going to stderr as well, any other
// value keeps them there. Once it returns, an earlier sink is called no more.
// 0 done; -1 out of memory (nothing changed). Any thread may call it.
typedef int(BASEMGR_TRACE_CALL* SetBaseMgrTraceSinkFn)(BaseMgrTraceSinkFn sink, void* context, int console);

// Chooses the least severe level still written, to the sink and to stderr
// alike: lines of that level and of every more severe one (smaller numbers)
// pass, so 0 lets only critical lines through and 3 every line. 0 done; -1 for
// a level outside 0-3 (nothing changed). Any thread may call it, at any time.
//
// Until a host calls it, every line is written until the first service
// object initialises (the only line that can come before one is level 0:
// no memory for the service object), and from then on levels 0-2, also after
// the service objects are gone. Once a host has called it, its choice holds
// for every later line and every later service object, for as long as the
// trace library stays loaded (a host that keeps a handle to it keeps it).
typedef int(BASEMGR_TRACE_CALL* SetBaseMgrTraceLevelFn)(int level);
}

#endif
