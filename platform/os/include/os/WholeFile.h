// SPDX-License-Identifier: MIT
// A small file read whole and replaced whole, crash-safe: readers and a
// machine that stops midway see either the old bytes or the new ones, never a
// torn or truncated file.
#ifndef OS_WHOLEFILE_H
#define OS_WHOLEFILE_H

#include <string>

namespace os {

enum class FileReadResult {
    kRead,
    kMissing,     // no such file (or folder): nothing was created
    kFailed,      // it exists but cannot be read: an I/O error or a link in the file's place
    kDenied,      // no permission to read it
    kNotRegular,  // a folder, a FIFO, a device
    kTooLarge,    // larger than the reader accepts
    kNoMemory,    // no memory for its bytes
};

// A few words on why a read failed, for a trace line.
const char* DescribeReadResult(FileReadResult result);

// Reads every byte of a regular file. On anything but kRead, contents is left alone.
FileReadResult ReadWholeFile(const std::string& path, std::string& contents);

// Writes contents to a new file in the same folder, flushes it to the disk,
// then moves it over path in one step (rename on POSIX; MoveFileEx with
// replace-existing and write-through on Windows). True once path holds
// contents. False, with the old file as it was and no temporary left, when
// the folder is missing or not writable, or path is not a regular file that
// this process may write. A new file is readable and writable by its owner
// only; a replaced file keeps its permissions. On Windows, where a file that
// another process has open cannot be replaced, that is tried again for up to
// a second.
bool ReplaceWholeFile(const std::string& path, const std::string& contents);

}  // namespace os

#endif
