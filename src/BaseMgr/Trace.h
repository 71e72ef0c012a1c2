// SPDX-License-Identifier: MIT
// One trace line through the trace library, with the source file and line of
// the call. Never throws: a line that cannot be built is lost.
#ifndef BASEMGR_TRACE_H
#define BASEMGR_TRACE_H

void TraceLine(int level, const char* module, const char* file, int line, const char* message) noexcept;

#define BASEMGR_TRACE(level, module, message) TraceLine((level), (module), __FILE__, __LINE__, (message))

#endif
