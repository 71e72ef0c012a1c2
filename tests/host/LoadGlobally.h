// SPDX-License-Identifier: MIT
// Loads a library the way a host makes its names everyone's: RTLD_GLOBAL on
// ELF; on Windows a plain load (each module binds its own imports there).
#ifndef TESTS_HOST_LOADGLOBALLY_H
#define TESTS_HOST_LOADGLOBALLY_H

#include <string>

// Null on failure; the library stays loaded for the rest of the process.
void* LoadGlobally(const std::string& path);

#endif
