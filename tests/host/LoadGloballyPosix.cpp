// SPDX-License-Identifier: MIT
#include <dlfcn.h>

#include "LoadGlobally.h"

// RTLD_NOW makes an unresolved function fail here, not when called.
void* LoadGlobally(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL); }
