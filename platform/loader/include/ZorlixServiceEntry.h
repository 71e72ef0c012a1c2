// SPDX-License-Identifier: MIT
// The component loader (ZorlixServiceEntry.dll / libbasemgr-ZorlixServiceEntry.so):
// hands out service objects by component name. Loaded at run time, never
// linked; its entry is found by name.
#ifndef LOADER_ZORLIXSERVICEENTRY_H
#define LOADER_ZORLIXSERVICEENTRY_H

#include "os/Export.h"

#if defined(LOADER_BUILD)
#define LOADER_API OS_C_EXPORT
#else
#define LOADER_API extern "C"
#endif

// "ServiceMsgPump": a new IMsgPumpService from the message-pump library in
// this library's own folder. Null for any other name, or when that library or
// its factory is missing or out of memory. The second argument is reserved (0).
LOADER_API void* GetZorlixService(const char* name, int reserved);

#endif
