// SPDX-License-Identifier: MIT
#include "os/FolderFile.h"

#include <new>

namespace os {

namespace {

// Names taken by others (or planted) before ours are passed over; this many
// in a row is no accident.
constexpr unsigned kTemporaryAttempts = 100;

}  // namespace

FolderFile::~FolderFile() { files_.CloseFolder(where_); }

FolderFile::OpenResult FolderFile::Open(const std::string& path, Use use) {
    files_.CloseFolder(where_);
    switch (files_.OpenFolder(path, use, where_)) {
        case FileStatus::kOk: return OpenResult::kOpened;
        case FileStatus::kMissing: return OpenResult::kMissingFolder;
        case FileStatus::kForeignLink: return OpenResult::kForeignLink;
        case FileStatus::kSystemLink: return OpenResult::kSystemLink;
        case FileStatus::kNoMemory: return OpenResult::kNoMemory;
        case FileStatus::kNameTooLong: return OpenResult::kNameTooLong;
        default: return OpenResult::kFailed;
    }
}

FileReadResult FolderFile::Read(std::string& contents, std::size_t mostBytes, FileIdentity& identity) const {
    identity = FileIdentity{};
    if (!where_.opened) return FileReadResult::kMissing;
    switch (files_.Read(where_, where_.name, mostBytes, contents, identity)) {
        case FileStatus::kOk: return FileReadResult::kRead;
        case FileStatus::kMissing: return FileReadResult::kMissing;
        case FileStatus::kDenied: return FileReadResult::kDenied;
        case FileStatus::kNotRegular: return FileReadResult::kNotRegular;
        case FileStatus::kTooLarge: return FileReadResult::kTooLarge;
        case FileStatus::kNoMemory: return FileReadResult::kNoMemory;
        default: return FileReadResult::kFailed;
    }
}

FileLock::Result FolderFile::Lock(FileLock& lock, const char* suffix, unsigned timeoutMs) const {
    if (!where_.opened) return FileLock::Result::kUnavailable;
    FileStatus status = FileStatus::kFailed;
    try {
        status = files_.Lock(where_, where_.name + suffix, timeoutMs, lock);
    } catch (const std::bad_alloc&) {
        return FileLock::Result::kNoMemory;
    }
    switch (status) {
        case FileStatus::kOk: return FileLock::Result::kAcquired;
        case FileStatus::kBusy: return FileLock::Result::kBusy;
        case FileStatus::kNoMemory: return FileLock::Result::kNoMemory;
        default: return FileLock::Result::kUnavailable;
    }
}

FolderFile::ReplaceResult FolderFile::Replace(const std::string& contents, const FileIdentity& read) const {
    if (!where_.opened) return ReplaceResult::kFailed;
    // Everything that allocates comes before the move: once the file is
    // replaced, nothing may fail.
    NewFile file;
    FileStatus created = FileStatus::kExists;
    try {
        for (unsigned attempt = 0; attempt < kTemporaryAttempts && created == FileStatus::kExists; ++attempt) {
            file.name = TemporaryName(where_.name, attempt);
            created = files_.CreateTemporary(where_, where_.name, read, file);
        }
    } catch (const std::bad_alloc&) {
        return ReplaceResult::kNoMemory;
    }
    switch (created) {
        case FileStatus::kOk: break;
        case FileStatus::kSwapped: return ReplaceResult::kSwapped;
        case FileStatus::kNoMemory: return ReplaceResult::kNoMemory;
        case FileStatus::kDenied: return ReplaceResult::kDenied;
        case FileStatus::kNotRegular: return ReplaceResult::kFailed;  // the file itself may not be replaced
        default: return ReplaceResult::kNotCreated;
    }
    ReplaceResult result = ReplaceResult::kReplaced;
    if (files_.Write(file, contents) != FileStatus::kOk) {
        result = ReplaceResult::kNotWritten;
    } else if (files_.Flush(file) != FileStatus::kOk) {
        result = ReplaceResult::kNotFlushed;
    }
    if (files_.Close(file) != FileStatus::kOk && result == ReplaceResult::kReplaced) result = ReplaceResult::kNotClosed;
    if (result == ReplaceResult::kReplaced) {
        switch (files_.Replace(where_, file.name, where_.name, read)) {
            case FileStatus::kOk: break;
            case FileStatus::kSwapped: result = ReplaceResult::kSwapped; break;
            default: result = ReplaceResult::kNotMoved; break;
        }
    }
    if (result != ReplaceResult::kReplaced) {
        files_.Remove(where_, file.name);
        return result;
    }
    // The new file is in place: a folder that then fails to reach the disk
    // leaves nothing to undo.
    files_.FlushFolder(where_, where_.name);
    return result;
}

}  // namespace os
