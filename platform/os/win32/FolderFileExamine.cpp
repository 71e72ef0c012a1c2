// SPDX-License-Identifier: MIT
#include <string>

#include <windows.h>

#include "os/FolderFile.h"

namespace os {

// Tells what stands at the settled path and whether this process could write to it, without
// changing it, and whether the folder accepts new files. Examine opens the entry, sorts it by its
// attributes and, for a regular file, tries a second handle for writing. TakesNewFiles finds its
// answer by creating a probe file. Both need where_ to be opened and otherwise report a missing
// path.
FileReadResult FolderFile::Examine(bool& folder, bool& writable) const {
    folder = false;
    writable = false;
    if (!where_.opened) return FileReadResult::kMissing;
    // The file itself, never what a reparse point in its place leads to.
    HANDLE file = CreateFileA((where_.path + where_.name).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A name Windows cannot hold (a line break, a colon...) names no file.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME)
            return FileReadResult::kMissing;
        return error == ERROR_ACCESS_DENIED ? FileReadResult::kDenied : FileReadResult::kFailed;
    }
    FileReadResult result = FileReadResult::kRead;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) {
        result = FileReadResult::kFailed;
    } else if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
               GetFileType(file) != FILE_TYPE_DISK) {
        // A junction carries both attributes, so it counts as not regular but does not set folder.
        folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                 (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
        result = FileReadResult::kNotRegular;
    } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0) {
        // Asked of the file opened, not of whatever has its name by now.
        HANDLE forWriting = ReOpenFile(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       FILE_FLAG_OPEN_REPARSE_POINT);
        // A refusal here is an answer, not an error: the result stays kRead and writable stays
        // false.
        writable = forWriting != INVALID_HANDLE_VALUE;
        if (writable) CloseHandle(forWriting);
    }
    CloseHandle(file);
    return result;
}

bool FolderFile::TakesNewFiles(std::string& reason) const {
    if (!where_.opened) {
        reason = "Windows error " + std::to_string(ERROR_PATH_NOT_FOUND);
        return false;
    }
    const std::string& folder = where_.path;
    for (unsigned attempt = 0;; ++attempt) {
        const std::string probe =
            folder + ".basemgr-probe-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt) + ".tmp";
        // CREATE_NEW never touches an existing file, and delete-on-close removes the probe as soon
        // as its handle is closed, even if the process ends first.
        HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return true;
        }
        const DWORD error = GetLastError();
        // Only a name already taken is worth another try, with the next number. Attempts 0 to 100
        // allow 101 names before the last error is given as the reason.
        if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 100) {
            reason = "Windows error " + std::to_string(error);
            return false;
        }
    }
}

}  // namespace os
