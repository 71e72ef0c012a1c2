// SPDX-License-Identifier: MIT
// The steps of a whole-file replace on Windows, shared by the plain replace
// (WholeFile.cpp) and the settings file's calls (FolderFile.cpp).
#ifndef OS_WIN32_REPLACESTEPS_H
#define OS_WIN32_REPLACESTEPS_H

#include <string>
#include <vector>

#include <windows.h>

namespace os {
namespace replace_steps {

inline bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// The access list of the file being replaced, so the new one keeps it.
inline bool CopyAccessList(const std::string& path, std::vector<DWORD>& descriptor) {
    DWORD needed = 0;
    GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    if (needed == 0) return false;
    descriptor.resize(needed / sizeof(DWORD) + 1);
    return GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(),
                            static_cast<DWORD>(descriptor.size() * sizeof(DWORD)), &needed) != FALSE;
}

// Whether this process may write the existing file at path: MoveFileEx would
// otherwise replace a file that its attributes or access list keep from us.
inline bool MayWrite(const std::string& path, DWORD attributes) {
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return false;
    HANDLE probe = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return false;
    CloseHandle(probe);
    return true;
}

// A new file at path, only if nobody has that name yet.
inline HANDLE CreateNew(const std::string& path, SECURITY_ATTRIBUTES* security) {
    return CreateFileA(path.c_str(), GENERIC_WRITE, 0, security, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

inline bool WriteAll(HANDLE file, const std::string& contents) {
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
inline bool MoveOver(const std::string& from, const std::string& to) {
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

}  // namespace replace_steps
}  // namespace os

#endif
