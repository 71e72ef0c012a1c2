// SPDX-License-Identifier: MIT
#include "os/WholeFile.h"

#include <new>
#include <vector>

#include <windows.h>

#include "OwnerOnlySecurity.h"

namespace os {

namespace {

// The access list of the file being replaced, so the new one keeps it.
bool CopyAccessList(const std::string& path, std::vector<DWORD>& descriptor) {
    DWORD needed = 0;
    GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    if (needed == 0) return false;
    descriptor.resize(needed / sizeof(DWORD) + 1);
    return GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(),
                            static_cast<DWORD>(descriptor.size() * sizeof(DWORD)), &needed) != FALSE;
}

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// A name of its own beside path, created only if nobody has it yet.
HANDLE CreateTemporary(const std::string& path, SECURITY_ATTRIBUTES* security, std::string& name) {
    static LONG counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[64];
        wsprintfA(suffix, ".%lx-%lx-%lx", GetCurrentProcessId(), static_cast<unsigned long>(GetTickCount()),
                  static_cast<unsigned long>(InterlockedIncrement(&counter)));
        name = path + suffix;
        HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, security, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
}

bool WriteAll(HANDLE file, const std::string& contents) {
    std::size_t done = 0;
    while (done < contents.size()) {
        const std::size_t rest = contents.size() - done;
        const DWORD chunk = rest > 0x40000000u ? 0x40000000u : static_cast<DWORD>(rest);
        DWORD written = 0;
        if (!WriteFile(file, contents.data() + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

// A file open in another process (a reader for a moment, a virus scanner)
// cannot be replaced on Windows: such a refusal is tried again for a while.
bool MoveOver(const std::string& from, const std::string& to) {
    const ULONGLONG deadline = GetTickCount64() + 1000;
    DWORD pause = 1;
    for (;;) {
        if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        const DWORD error = GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || GetTickCount64() >= deadline)
            return false;
        Sleep(pause);
        if (pause < 16) pause *= 2;
    }
}

}  // namespace

FileReadResult ReadWholeFile(const std::string& path, std::string& contents) {
    try {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return IsMissing(GetLastError()) ? FileReadResult::kMissing : FileReadResult::kFailed;
        std::string bytes;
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
            if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return false;
            // Opened for writing only to ask whether we may: MoveFileEx would
            // otherwise replace a file that its access list keeps from us.
            HANDLE probe =
                CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (probe == INVALID_HANDLE_VALUE) return false;
            CloseHandle(probe);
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
