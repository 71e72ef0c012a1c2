// SPDX-License-Identifier: MIT
#include "os/FolderFile.h"

#include <new>

#include <windows.h>

#include "os/LinkTarget.h"

namespace os {

namespace {

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// The file itself, never what a reparse point (a link, a junction) in its
// place leads to.
HANDLE OpenNoReparse(const std::string& path, DWORD access) {
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool IsRegular(const BY_HANDLE_FILE_INFORMATION& info) {
    return (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
    FileIdentity identity;
    identity.exists = true;
    identity.device = info.dwVolumeSerialNumber;
    identity.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return identity;
}

}  // namespace

FolderFile::~FolderFile() { Close(); }

void FolderFile::Close() { path_.clear(); }

FolderFile::OpenResult FolderFile::Open(const std::string& path, Use) {
    Close();
    try {
        std::string target;
        switch (ResolveLinkTarget(path, target)) {
            case LinkResolution::kResolved: break;
            case LinkResolution::kMissingFolder: return OpenResult::kMissingFolder;
            case LinkResolution::kForeignLink: return OpenResult::kForeignLink;
            case LinkResolution::kFailed: return OpenResult::kFailed;
            case LinkResolution::kNoMemory: return OpenResult::kNoMemory;
        }
        const std::size_t slash = target.find_last_of("\\/");
        name_ = slash == std::string::npos ? target : target.substr(slash + 1);
        if (name_.empty()) return OpenResult::kFailed;
        if (slash != std::string::npos && slash > 0) {
            const DWORD attributes = GetFileAttributesA(target.substr(0, slash).c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES && IsMissing(GetLastError())) return OpenResult::kMissingFolder;
            // A file where the folder should be: no folder there either.
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                return OpenResult::kMissingFolder;
        }
        path_ = target;
        return OpenResult::kOpened;
    } catch (const std::bad_alloc&) {
        return OpenResult::kNoMemory;
    }
}

FileReadResult FolderFile::Read(std::string& contents, std::size_t mostBytes, FileIdentity& identity) const {
    identity = FileIdentity{};
    if (path_.empty()) return FileReadResult::kMissing;
    HANDLE file = OpenNoReparse(path_, GENERIC_READ);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (IsMissing(error)) return FileReadResult::kMissing;
        return error == ERROR_ACCESS_DENIED ? FileReadResult::kDenied : FileReadResult::kFailed;
    }
    FileReadResult result = FileReadResult::kRead;
    BY_HANDLE_FILE_INFORMATION info{};
    LARGE_INTEGER size{};
    if (!GetFileInformationByHandle(file, &info) || !GetFileSizeEx(file, &size)) {
        result = FileReadResult::kFailed;
    } else if (!IsRegular(info) || GetFileType(file) != FILE_TYPE_DISK) {
        result = FileReadResult::kNotRegular;
    } else if (size.QuadPart < 0 || static_cast<unsigned long long>(size.QuadPart) > mostBytes) {
        result = FileReadResult::kTooLarge;
    }
    std::string bytes;
    if (result == FileReadResult::kRead) {
        try {
            bytes.resize(static_cast<std::size_t>(size.QuadPart));
        } catch (const std::bad_alloc&) {
            result = FileReadResult::kNoMemory;
        }
    }
    std::size_t done = 0;
    while (result == FileReadResult::kRead) {
        char extra = 0;
        char* into = done == bytes.size() ? &extra : &bytes[done];
        const std::size_t rest = done == bytes.size() ? 1 : bytes.size() - done;
        const DWORD chunk = rest > 0x40000000u ? 0x40000000u : static_cast<DWORD>(rest);
        DWORD got = 0;
        if (!ReadFile(file, into, chunk, &got, nullptr)) {
            result = FileReadResult::kFailed;
        } else if (got == 0) {
            bytes.resize(done);
            break;
        } else if (done == bytes.size()) {
            result = FileReadResult::kTooLarge;  // grew since its size was taken
        } else {
            done += got;
        }
    }
    CloseHandle(file);
    if (result != FileReadResult::kRead) return result;
    identity = IdentityOf(info);
    contents.swap(bytes);
    return result;
}

FileLock::Result FolderFile::Lock(FileLock& lock, const char* suffix, unsigned timeoutMs) const {
    if (path_.empty()) return FileLock::Result::kUnavailable;
    try {
        return lock.AcquireIn(-1, path_ + suffix, timeoutMs);
    } catch (const std::bad_alloc&) {
        return FileLock::Result::kNoMemory;
    }
}

FolderFile::ReplaceResult FolderFile::Replace(const std::string& contents, const FileIdentity& read) const {
    if (path_.empty()) return ReplaceResult::kFailed;
    FileIdentity now;
    HANDLE file = OpenNoReparse(path_, 0);
    if (file != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info{};
        const bool known = GetFileInformationByHandle(file, &info) != FALSE;
        CloseHandle(file);
        if (!known) return ReplaceResult::kFailed;
        if (!IsRegular(info)) return ReplaceResult::kSwapped;
        now = IdentityOf(info);
    } else if (!IsMissing(GetLastError())) {
        return ReplaceResult::kFailed;
    }
    // Another file (or a link) in the place of the one read: not ours to overwrite.
    if (now.exists != read.exists || now.device != read.device || now.index != read.index)
        return ReplaceResult::kSwapped;
    return ReplaceWholeFile(path_, contents) ? ReplaceResult::kReplaced : ReplaceResult::kFailed;
}

}  // namespace os
