// SPDX-License-Identifier: MIT
#include "os/WholeFile.h"

#include <new>
#include <vector>

#include <windows.h>

#include "OwnerOnlySecurity.h"
#include "ReplaceSteps.h"

namespace os {

namespace {

using namespace replace_steps;

// A name of its own beside path, created only if nobody has it yet.
HANDLE CreateTemporary(const std::string& path, SECURITY_ATTRIBUTES* security, std::string& name) {
    static LONG counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[64];
        wsprintfA(suffix, ".%lx-%lx-%lx", GetCurrentProcessId(), static_cast<unsigned long>(GetTickCount()),
                  static_cast<unsigned long>(InterlockedIncrement(&counter)));
        name = path + suffix;
        HANDLE file = CreateNew(name, security);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

FileReadResult ReadWholeFile(const std::string& path, std::string& contents) {
    try {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return IsMissing(GetLastError()) ? FileReadResult::kMissing : FileReadResult::kFailed;
        std::string bytes;
        // Pipes and devices are refused before the first read, which could block on them.
        bool ok = GetFileType(file) == FILE_TYPE_DISK;
        char buffer[8192];
        while (ok) {
            DWORD got = 0;
            ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != FALSE;
            if (!ok || got == 0) break;
            bytes.append(buffer, got);
        }
        CloseHandle(file);
        if (!ok) return FileReadResult::kFailed;
        // The caller's string changes only after the whole file was read; on failure it keeps its
        // old value.
        contents.swap(bytes);
        return FileReadResult::kRead;
    } catch (const std::bad_alloc&) {
        return FileReadResult::kFailed;
    }
}

bool ReplaceWholeFile(const std::string& path, const std::string& contents) {
    if (path.empty()) return false;
    try {
        const DWORD attributes = GetFileAttributesA(path.c_str());
        const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
        if (!exists && !IsMissing(GetLastError())) return false;
        SECURITY_ATTRIBUTES security{};
        security.nLength = sizeof security;
        OwnerOnlySecurity ownerOnly;
        std::vector<DWORD> copied;
        if (exists) {
            if (!MayWrite(path, attributes)) return false;
            if (CopyAccessList(path, copied)) security.lpSecurityDescriptor = copied.data();
        } else {
            if (!ownerOnly.Build()) return false;
            security.lpSecurityDescriptor = ownerOnly.Get();
        }

        std::string temporary;
        HANDLE file = CreateTemporary(path, &security, temporary);
        if (file == INVALID_HANDLE_VALUE) return false;
        bool ok = WriteAll(file, contents) && FlushFileBuffers(file);
        ok = CloseHandle(file) && ok;
        ok = ok && MoveOver(temporary, path);
        if (!ok) DeleteFileA(temporary.c_str());
        return ok;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace os
