// SPDX-License-Identifier: MIT
// Loading a library beside the program, and finding a name in it: the one
// part of the host that differs between the systems.
#pragma once

#include <string>

// The full path of the file `name` in the running program's folder.
std::string BesideProgram(const char* name);
// A handle of the library at `path`, loaded now; null with `error` set.
void* LoadLibraryAt(const std::string& path, std::string& error);
// The library at `path` if the process has it loaded, with one more reference.
void* LoadedLibraryAt(const std::string& path);
void* FindName(void* library, const char* name);
void FreeLibraryHandle(void* library);
