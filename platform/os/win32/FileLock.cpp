// SPDX-License-Identifier: MIT
#include "os/FileLock.h"

#include <new>

#include <windows.h>

#include "OwnerOnlySecurity.h"

namespace os {

FileLock::Result FileLock::AcquireIn(std::intptr_t /*folder*/, const std::string& name, unsigned timeoutMs) {
    return Acquire(name, timeoutMs);
}

FileLock::Result FileLock::Acquire(const std::string& lockPath, unsigned timeoutMs) {
    Release();
    OwnerOnlySecurity ownerOnly;
    try {
        if (!ownerOnly.Build()) return Result::kUnavailable;
    } catch (const std::bad_alloc&) {
        return Result::kNoMemory;
    }
    SECURITY_ATTRIBUTES security{};
    security.nLength = sizeof security;
    security.lpSecurityDescriptor = ownerOnly.Get();
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    DWORD pause = 1;
    for (;;) {
        // Deleted by the system when the last handle closes, a crashed
        // holder's included: the file exists only while someone uses it. A
        // link or junction planted under its name is opened itself, not
        // followed, and refused below, so the delete-on-close can never
        // remove another file.
        HANDLE file =
            CreateFileA(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &security, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        bool wait = false;
        if (file != INVALID_HANDLE_VALUE) {
            BY_HANDLE_FILE_INFORMATION info{};
            if (!GetFileInformationByHandle(file, &info) ||
                (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
                GetFileType(file) != FILE_TYPE_DISK) {
                // Closing would delete it: the planted entry goes, and only
                // the entry itself, never what it leads to.
                CloseHandle(file);
                return Result::kUnavailable;
            }
        }
        if (file == INVALID_HANDLE_VALUE) {
            // Being deleted by its last holder just now, it refuses new opens
            // for a moment; anything else keeps failing.
            const bool beingDeleted = GetLastError() == ERROR_ACCESS_DENIED &&
                                      GetFileAttributesA(lockPath.c_str()) != INVALID_FILE_ATTRIBUTES;
            if (!beingDeleted) return Result::kUnavailable;
            wait = true;
        } else {
            OVERLAPPED whole{};
            if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
                handle_ = reinterpret_cast<std::intptr_t>(file);
                return Result::kAcquired;
            }
            const DWORD error = GetLastError();
            CloseHandle(file);
            if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) return Result::kUnavailable;
            wait = true;
        }
        if (wait) {
            if (GetTickCount64() >= deadline) return Result::kBusy;
            Sleep(pause);
            if (pause < 16) pause *= 2;
        }
    }
}

void FileLock::Release() {
    if (handle_ == -1) return;
    // Closing the handle lets go of the lock and, for the last one, deletes the file.
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
}

}  // namespace os
