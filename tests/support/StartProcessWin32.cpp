// SPDX-License-Identifier: MIT
#include "StartProcessWin32.h"

bool StartProcess(const char* program, char* commandLine, bool inheritHandles, DWORD flags, void* environment,
                  STARTUPINFOA& startup, PROCESS_INFORMATION& process) {
    constexpr int kAttempts = 5;
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessA(program, commandLine, nullptr, nullptr, inheritHandles ? TRUE : FALSE, flags, environment,
                           nullptr, &startup, &process) != 0)
            return true;
        const DWORD error = GetLastError();
        // Only this error is tried again, up to five starts in all. The waits between them are
        // 100, 200, 300 and 400 ms, one second together.
        if (error != ERROR_INTERNAL_ERROR || attempt == kAttempts) {
            // Set again just before returning, for the caller to read.
            SetLastError(error);
            return false;
        }
        Sleep(100 * attempt);
    }
}
