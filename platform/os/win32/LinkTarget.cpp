// SPDX-License-Identifier: MIT
#include "os/LinkTarget.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include <windows.h>
#include <winioctl.h>

namespace os {

namespace {

constexpr int kMostLinks = 40;

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// The start of a symbolic link's reparse data (REPARSE_DATA_BUFFER in the
// driver kit, which the ordinary headers do not carry).
struct SymbolicLinkData {
    ULONG tag;
    USHORT dataLength;
    USHORT reserved;
    USHORT substituteNameOffset;
    USHORT substituteNameLength;
    USHORT printNameOffset;
    USHORT printNameLength;
    ULONG flags;
    // followed by the names, in UTF-16
};
constexpr ULONG kRelativeLink = 1;  // SYMLINK_FLAG_RELATIVE

// "C:\x", not "\\?\C:\x"; "\\server\share", not "\\?\UNC\server\share".
std::string WithoutLongPrefix(const std::string& path) {
    if (path.compare(0, 8, "\\\\?\\UNC\\") == 0) return "\\\\" + path.substr(8);
    if (path.compare(0, 4, "\\\\?\\") == 0 || path.compare(0, 4, "\\??\\") == 0) return path.substr(4);
    return path;
}

// The final path of a file that can be opened: every link on the way followed.
bool FinalPathOf(const std::string& path, std::string& finalPath, DWORD& error) {
    HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    std::vector<char> name(MAX_PATH + 1);
    DWORD length = GetFinalPathNameByHandleA(file, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    if (length >= name.size()) {
        name.resize(length + 1);
        length = GetFinalPathNameByHandleA(file, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    }
    error = GetLastError();
    CloseHandle(file);
    if (length == 0 || length >= name.size()) return false;
    finalPath = WithoutLongPrefix(std::string(name.data(), length));
    return true;
}

// Where one symbolic link points, read from the link itself (its target may
// be missing). False when path is no symbolic link or cannot be read.
bool ReadLink(const std::string& path, std::string& pointsTo) {
    HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::vector<unsigned char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD got = 0;
    const BOOL read = DeviceIoControl(file, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                                      static_cast<DWORD>(data.size()), &got, nullptr);
    CloseHandle(file);
    SymbolicLinkData header{};
    if (!read || got < sizeof header) return false;
    std::memcpy(&header, data.data(), sizeof header);
    if (header.tag != IO_REPARSE_TAG_SYMLINK) return false;
    const std::size_t begin = sizeof header + header.printNameOffset;
    if (begin + header.printNameLength > got || header.printNameLength == 0) return false;
    std::vector<wchar_t> wide(header.printNameLength / sizeof(wchar_t));
    std::memcpy(wide.data(), data.data() + begin, wide.size() * sizeof(wchar_t));
    const int size =
        WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    if (size <= 0) return false;
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), &narrow[0], size, nullptr, nullptr);
    narrow = WithoutLongPrefix(narrow);
    if (header.flags & kRelativeLink) {
        const std::size_t slash = path.find_last_of("\\/");
        if (slash != std::string::npos) narrow = path.substr(0, slash + 1) + narrow;
    }
    pointsTo = narrow;
    return true;
}

}  // namespace

LinkResolution ResolveLinkTarget(const std::string& path, std::string& target) {
    try {
        // A file that opens: the system follows every link on the way.
        std::string finalPath;
        DWORD error = 0;
        if (FinalPathOf(path, finalPath, error)) {
            target = finalPath;
            return LinkResolution::kResolved;
        }
        if (!IsMissing(error)) {
            target = path;  // cannot be opened (sharing, rights): the write itself decides
            return LinkResolution::kResolved;
        }
        // Missing: a new file, or a link whose target is missing, followed link by link.
        std::string current = path;
        for (int hop = 0; hop <= kMostLinks; ++hop) {
            std::string next;
            if (!ReadLink(current, next)) {
                target = current;
                return LinkResolution::kResolved;
            }
            current = next;
        }
        return LinkResolution::kFailed;
    } catch (const std::bad_alloc&) {
        return LinkResolution::kNoMemory;
    }
}

}  // namespace os
