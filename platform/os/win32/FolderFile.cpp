// SPDX-License-Identifier: MIT
// The system's own file calls on Windows: the file's path is settled once,
// links followed, and every step opens the file itself there, never what a
// reparse point put in its place leads to.
#include "os/FileSystem.h"

#include <new>
#include <vector>

#include <windows.h>

#include "OwnerOnlySecurity.h"
#include "ReplaceSteps.h"
#include "os/FileLock.h"
#include "os/LinkTarget.h"
#include "os/NeverDestroyed.h"

namespace os {

namespace {

using namespace replace_steps;

// The file itself, never what a reparse point (a link, a junction) in its
// place leads to.
HANDLE OpenNoReparse(const std::string& path, DWORD access) {
    // Backup semantics let a directory be opened too, so callers can tell it by its attributes
    // instead of getting an access error. Sharing reads, writes and deletes keeps this handle from
    // blocking other programs that use the file.
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool IsRegular(const BY_HANDLE_FILE_INFORMATION& info) {
    return (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// The volume serial number and the file index together tell one file from another, whatever its
// name. The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined:
// high 1 and low 2 give 0x100000002.
FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
    FileIdentity identity;
    identity.exists = true;
    identity.device = info.dwVolumeSerialNumber;
    identity.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return identity;
}

// Holds no state of its own: the settled path lives in FileFolder and the open handle in NewFile,
// so one instance can serve many files. The identity that Read hands out is what CreateTemporary
// later compares with the file then in place.
class Win32FileSystem final : public FileSystem {
public:
    FileStatus OpenFolder(const std::string& path, FileUse, FileFolder& where) override {
        where = FileFolder{};
        try {
            std::string target;
            switch (ResolveLinkTarget(path, target)) {
                case LinkResolution::kResolved: break;
                case LinkResolution::kMissingFolder: return FileStatus::kMissing;
                case LinkResolution::kForeignLink: return FileStatus::kForeignLink;
                case LinkResolution::kFailed: return FileStatus::kFailed;
                case LinkResolution::kNoMemory: return FileStatus::kNoMemory;
            }
            // A name or a path longer than the ANSI calls take: nothing on it can be opened.
            if (GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES &&
                GetLastError() == ERROR_FILENAME_EXCED_RANGE)
                return FileStatus::kNameTooLong;
            // The separator stays with the folder, so where.path + name is a full path:
            // "C:\cfg\a.ini" gives "C:\cfg\" and "a.ini". With no separator the path is empty and
            // the name is taken from the current directory. A path ending in a separator leaves no
            // name and fails.
            const std::size_t slash = target.find_last_of("\\/");
            std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
            if (name.empty()) return FileStatus::kFailed;
            // A separator at index 0, as in "\a.ini", would leave an empty folder string to ask
            // about, so the check is skipped. Errors other than a missing folder are let through,
            // for the later steps to meet and report.
            if (slash != std::string::npos && slash > 0) {
                const DWORD attributes = GetFileAttributesA(target.substr(0, slash).c_str());
                if (attributes == INVALID_FILE_ATTRIBUTES && IsMissing(GetLastError())) return FileStatus::kMissing;
                // A file where the folder should be: no folder there either.
                if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                    return FileStatus::kMissing;
            }
            where.path = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
            where.name.swap(name);
            where.opened = true;
            return FileStatus::kOk;
        } catch (const std::bad_alloc&) {
            return FileStatus::kNoMemory;
        }
    }

    // No folder handle is held, so there is only the flag to clear.
    void CloseFolder(FileFolder& where) override { where.opened = false; }

    // On failure contents keeps its old value and identity is empty. Both are set only after the
    // whole file has been read.
    FileStatus Read(const FileFolder& where, const std::string& name, std::size_t mostBytes, std::string& contents,
                    FileIdentity& identity) override {
        identity = FileIdentity{};
        HANDLE file = INVALID_HANDLE_VALUE;
        try {
            file = OpenNoReparse(where.path + name, GENERIC_READ);
        } catch (const std::bad_alloc&) {
            return FileStatus::kNoMemory;
        }
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (IsMissing(error)) return FileStatus::kMissing;
            return error == ERROR_ACCESS_DENIED ? FileStatus::kDenied : FileStatus::kFailed;
        }
        // The size is checked against mostBytes before any memory is taken for it, and the kind of
        // file before its size. Failures are gathered in result rather than returned, so that the
        // one CloseHandle below serves every path.
        FileStatus result = FileStatus::kOk;
        BY_HANDLE_FILE_INFORMATION info{};
        LARGE_INTEGER size{};
        if (!GetFileInformationByHandle(file, &info) || !GetFileSizeEx(file, &size)) {
            result = FileStatus::kFailed;
        } else if (!IsRegular(info) || GetFileType(file) != FILE_TYPE_DISK) {
            result = FileStatus::kNotRegular;
        } else if (size.QuadPart < 0 || static_cast<unsigned long long>(size.QuadPart) > mostBytes) {
            result = FileStatus::kTooLarge;
        }
        std::string bytes;
        if (result == FileStatus::kOk) {
            try {
                bytes.resize(static_cast<std::size_t>(size.QuadPart));
            } catch (const std::bad_alloc&) {
                result = FileStatus::kNoMemory;
            }
        }
        std::size_t done = 0;
        while (result == FileStatus::kOk) {
            char extra = 0;
            // Once the expected bytes are in, one more byte is asked for to learn whether the file
            // has grown. A file of 5 bytes is read to done = 5, then the extra read gets 0 and
            // ends the loop; if it gets 1, the file grew and the read is refused, even when still
            // below mostBytes.
            char* into = done == bytes.size() ? &extra : &bytes[done];
            const std::size_t rest = done == bytes.size() ? 1 : bytes.size() - done;
            // ReadFile takes a 32-bit count, so a larger remainder is read in pieces of at most 1
            // GiB.
            const DWORD chunk = rest > 0x40000000u ? 0x40000000u : static_cast<DWORD>(rest);
            DWORD got = 0;
            if (!ReadFile(file, into, chunk, &got, nullptr)) {
                result = FileStatus::kFailed;
            } else if (got == 0) {
                // End of file. If the file shrank after its size was taken, say from 5 bytes to 3,
                // the unread tail is cut off.
                bytes.resize(done);
                break;
            } else if (done == bytes.size()) {
                result = FileStatus::kTooLarge;  // grew since its size was taken
            } else {
                done += got;
            }
        }
        CloseHandle(file);
        if (result != FileStatus::kOk) return result;
        identity = IdentityOf(info);
        contents.swap(bytes);
        return result;
    }

    FileStatus Lock(const FileFolder& where, const std::string& name, unsigned timeoutMs, FileLock& lock) override {
        switch (lock.Acquire(where.path + name, timeoutMs)) {
            case FileLock::Result::kAcquired: return FileStatus::kOk;
            case FileLock::Result::kBusy: return FileStatus::kBusy;
            case FileLock::Result::kNoMemory: return FileStatus::kNoMemory;
            case FileLock::Result::kUnavailable: break;
        }
        return FileStatus::kFailed;
    }

    // Creates the new file only if name still holds what the caller read, given in replaced. A
    // file that has appeared, vanished or been exchanged since then gives kSwapped, and nothing is
    // created.
    FileStatus CreateTemporary(const FileFolder& where, const std::string& name, const FileIdentity& replaced,
                               NewFile& file) override {
        const std::string path = where.path + name;
        FileIdentity now;
        DWORD attributes = INVALID_FILE_ATTRIBUTES;
        // Access 0 asks for the attributes and identity only, so a file whose contents may not be
        // read can still be compared.
        HANDLE old = OpenNoReparse(path, 0);
        if (old != INVALID_HANDLE_VALUE) {
            BY_HANDLE_FILE_INFORMATION info{};
            const bool known = GetFileInformationByHandle(old, &info) != FALSE;
            CloseHandle(old);
            if (!known) return FileStatus::kDenied;
            if (!IsRegular(info)) return FileStatus::kSwapped;
            now = IdentityOf(info);
            attributes = info.dwFileAttributes;
        } else if (!IsMissing(GetLastError())) {
            return FileStatus::kDenied;
        }
        // Another file (or a link) in the place of the one read: not ours to overwrite.
        if (now.exists != replaced.exists || now.device != replaced.device || now.index != replaced.index)
            return FileStatus::kSwapped;
        SECURITY_ATTRIBUTES security{};
        security.nLength = sizeof security;
        // The security attributes only point at the descriptor, held in ownerOnly or copied, so
        // both must live until CreateNew returns.
        OwnerOnlySecurity ownerOnly;
        std::vector<DWORD> copied;
        if (now.exists) {
            // Refused before the temporary file exists, so there is nothing to remove afterwards.
            if (!MayWrite(path, attributes)) return FileStatus::kDenied;
            if (CopyAccessList(path, copied)) security.lpSecurityDescriptor = copied.data();
        } else {
            if (!ownerOnly.Build()) return FileStatus::kFailed;
            security.lpSecurityDescriptor = ownerOnly.Get();
        }
        HANDLE created = CreateNew(where.path + file.name, &security);
        // kExists is kept apart from other failures because another temporary name can cure it.
        // file.handle is set only on success.
        if (created == INVALID_HANDLE_VALUE)
            return GetLastError() == ERROR_FILE_EXISTS ? FileStatus::kExists : FileStatus::kFailed;
        file.handle = reinterpret_cast<std::intptr_t>(created);
        return FileStatus::kOk;
    }

    FileStatus Write(NewFile& file, const std::string& contents) override {
        return WriteAll(reinterpret_cast<HANDLE>(file.handle), contents) ? FileStatus::kOk : FileStatus::kFailed;
    }

    // Has to come before Close, which gives up the handle, and before Replace, so that the name
    // does not come to lead to data still in the cache.
    FileStatus Flush(NewFile& file) override {
        return FlushFileBuffers(reinterpret_cast<HANDLE>(file.handle)) ? FileStatus::kOk : FileStatus::kFailed;
    }

    FileStatus Close(NewFile& file) override {
        HANDLE handle = reinterpret_cast<HANDLE>(file.handle);
        // Cleared before the outcome is known: a failed close must not be tried again on a handle
        // value that may since belong to something else.
        file.handle = -1;
        return CloseHandle(handle) ? FileStatus::kOk : FileStatus::kFailed;
    }

    FileStatus Replace(const FileFolder& where, const std::string& temporary, const std::string& name,
                       const FileIdentity&) override {
        try {
            // Both names are in the same folder, so the move is a rename within it and not a copy
            // from another volume.
            return MoveOver(where.path + temporary, where.path + name) ? FileStatus::kOk : FileStatus::kFailed;
        } catch (const std::bad_alloc&) {
            return FileStatus::kNoMemory;
        }
    }

    // The move is written through (MOVEFILE_WRITE_THROUGH): nothing is left to flush.
    FileStatus FlushFolder(const FileFolder&, const std::string&) override { return FileStatus::kOk; }

    // Reports nothing: a file that is already gone or cannot be deleted is left at that, and so is
    // one whose path finds no memory.
    void Remove(const FileFolder& where, const std::string& name) override {
        try {
            DeleteFileA((where.path + name).c_str());
        } catch (const std::bad_alloc&) {
        }
    }
};

}  // namespace

FileSystem& RealFileSystem() {
    // Never destroyed: a save during the process's exit still finds it.
    static NeverDestroyed<Win32FileSystem> files;
    return *files.get();
}

// Every call counts on, so each attempt gets a name of its own.
std::string TemporaryName(const std::string& name, unsigned /*attempt*/) {
    static LONG counter = 0;
    char suffix[64];
    // Process 0x1a2c, tick count 0x5f and count 1 turn "a.ini" into "a.ini.1a2c-5f-1". Three
    // values of up to 8 hex digits, with the dot, two dashes and the end mark, take at most 28
    // characters of the 64. The interlocked count keeps threads in the same tick apart.
    wsprintfA(suffix, ".%lx-%lx-%lx", GetCurrentProcessId(), static_cast<unsigned long>(GetTickCount()),
              static_cast<unsigned long>(InterlockedIncrement(&counter)));
    return name + suffix;
}

}  // namespace os
