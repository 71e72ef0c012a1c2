// SPDX-License-Identifier: MIT
// Loading a sibling library at run time.
//
// Libraries are named as on Windows ("ZorlixServiceEntry.dll"); on POSIX the
// name maps to "libbasemgr-<stem>.so" ("lib<stem>.so" for names that begin
// with "BaseMgr"), so that none meets a library a host loaded itself. A sibling is looked for only in the folder of
// the module that asks, by full path: never in the current directory or a
// search path, so a planted file elsewhere is never loaded.
#ifndef OS_MODULE_H
#define OS_MODULE_H

#include <string>

namespace os {

using ModuleHandle = void*;

// The file name that dllName has on this system ("libX.so" or "X.dll").
std::string PlatformLibraryName(const char* dllName);

// The absolute folder (with trailing separator) of the module that contains
// address, as it was when the module was loaded: a module loaded by a relative
// name keeps its folder after the working folder changes. Empty when it cannot
// be told.
std::string ModuleFolderOf(const void* address);

// Loads dllName from the folder of the module that contains addressInCaller.
// Null when the file is missing or cannot be loaded.
ModuleHandle LoadSiblingLibrary(const char* dllName, const void* addressInCaller);

// Loads a library by full path; null on failure.
ModuleHandle LoadLibraryByPath(const char* path);

// The address of an export, or null.
void* FindExport(ModuleHandle module, const char* name);

void FreeLibraryHandle(ModuleHandle module);

}  // namespace os

#endif
