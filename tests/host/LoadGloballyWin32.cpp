// SPDX-License-Identifier: MIT
#include <windows.h>

#include "LoadGlobally.h"

// The module handle is only recast, so a failed load stays null.
void* LoadGlobally(const std::string& path) { return reinterpret_cast<void*>(LoadLibraryA(path.c_str())); }
