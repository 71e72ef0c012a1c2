// SPDX-License-Identifier: MIT
#include "Trace.h"

#include "CiMORVTrace.h"

void TraceLine(int level, const char* module, const char* file, int line, const char* message) noexcept {
    try {
        CiMORVTrace::instance(std::string())->Traceout(level, module, file, line, message);
    } catch (...) {
        // Out of memory while building the line's strings: nothing to report it with.
    }
}
