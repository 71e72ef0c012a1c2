// SPDX-License-Identifier: MIT
// SetBaseMgrTraceLevel of include/BaseMgrTraceSink.h: the host's choice of
// the least severe level that is still written.
#include <string>
#include <type_traits>

#include "BaseMgrTraceSink.h"
#include "CiMORVTrace.h"
#include "os/Export.h"

extern "C" OS_EXPORT int BASEMGR_TRACE_CALL SetBaseMgrTraceLevel(int level) {
    if (level < kTraceCritical || level > kTraceInfo) return -1;
    try {
        CiMORVTrace::instance(std::string())->ChooseTraceLevel(level);
    } catch (...) {
        return -1;  // no memory for the name passed (none is needed today)
    }
    return 0;
}

static_assert(std::is_same<decltype(&SetBaseMgrTraceLevel), SetBaseMgrTraceLevelFn>::value,
              "the export must match its type in the public header");
