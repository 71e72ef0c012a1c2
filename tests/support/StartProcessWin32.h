// SPDX-License-Identifier: MIT
// CreateProcessA for the tests' child processes. Now and then Wine's own
// start-up of a child fails, before any of its code runs (CONTRIBUTING says
// why), and CreateProcess fails with ERROR_INTERNAL_ERROR; such a start is
// made again, as nothing of the child ran. Any other failure is returned.
#ifndef TESTS_SUPPORT_STARTPROCESSWIN32_H
#define TESTS_SUPPORT_STARTPROCESSWIN32_H

#include <windows.h>

// The arguments are CreateProcessA's, without the security attributes and
// the current folder. On failure, returns false with GetLastError() set.
bool StartProcess(const char* program, char* commandLine, bool inheritHandles, DWORD flags, void* environment,
                  STARTUPINFOA& startup, PROCESS_INFORMATION& process);

#endif
