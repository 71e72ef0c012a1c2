// SPDX-License-Identifier: MIT
// One file reached through one open handle of its folder: where links lead is
// settled once, when it is opened, and every later read, lock and replace
// works on that folder and on the file's own name there, never following a
// link put in the name's place meanwhile.
#ifndef OS_FOLDERFILE_H
#define OS_FOLDERFILE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "os/FileLock.h"
#include "os/FileSystem.h"
#include "os/WholeFile.h"

namespace os {

// Every read, lock and replace goes through files (the system's own calls
// unless a test hands in others), one call per step.
class FolderFile {
public:
    enum class OpenResult {
        kOpened,
        kMissingFolder,  // reads find no file; replaces fail
        kForeignLink,    // see LinkResolution::kForeignLink; nothing is opened
        // POSIX, opened for a replace: the file's own name is a link of the
        // kernel's own (/proc/PID/fd/N, /dev/fd/N, /dev/stdin), which stands
        // for an open file, not for a name in a folder: no replace can reach
        // that file. Nothing is opened. (Opened for reading, such a link is
        // read through, as the kernel opens it.)
        kSystemLink,
        kFailed,  // a loop of links, a folder that cannot be opened (errno says why on POSIX)
        kNoMemory,
        kNameTooLong,  // the path, or a name on it, is longer than the system allows
    };

    explicit FolderFile(FileSystem& files = RealFileSystem()) : files_(files) {}
    ~FolderFile();
    FolderFile(const FolderFile&) = delete;
    FolderFile& operator=(const FolderFile&) = delete;

    using Use = FileUse;

    // Follows path's links and opens the folder of the file they lead to. On
    // POSIX every link on the way is judged where it lies (in the folders,
    // in the file's place, inside link targets): see LinkResolution.
    OpenResult Open(const std::string& path, Use use = Use::kReadAndReplace);

    // Reads the whole file when it is a regular file of at most mostBytes
    // bytes; never blocks (a FIFO is no regular file) and allocates only after
    // the size is known. On anything but kRead, contents is left alone.
    // identity tells which file was read (exists false when it was missing).
    FileReadResult Read(std::string& contents, std::size_t mostBytes, FileIdentity& identity) const;

    // Takes the lock on "<name><suffix>" in the same folder.
    FileLock::Result Lock(FileLock& lock, const char* suffix, unsigned timeoutMs) const;

    enum class ReplaceResult {
        kReplaced,
        kSwapped,  // the name leads to another file (or a link) than the one read
        kFailed,
        kNoMemory,
        // The step that failed, where the system tells them apart.
        kNotCreated,  // the temporary file beside it (with the file's owner and mode)
        kNotWritten,  // the new contents into the temporary
        kNotFlushed,
        kNotClosed,
        kNotMoved,  // the temporary into the file's place
        kDenied,    // the file is there and may not be written
    };
    // As ReplaceWholeFile, and only while the name still leads to the file
    // that read saw (or to none when it was missing); with nothing changed
    // otherwise.
    ReplaceResult Replace(const std::string& contents, const FileIdentity& read) const;

    // For a program that looks at the file before it hands it on: opens it
    // once for reading, never blocking (a FIFO in its place cannot hang the
    // look) and never following a link put in its place since Open, and
    // tells what was opened. kRead: a regular file, nothing read; writable
    // tells whether this process may write it too. kNotRegular: folder
    // tells whether it is a folder.
    FileReadResult Examine(bool& folder, bool& writable) const;

    // Whether a save could make its lock and temporary files in the folder:
    // one is made and removed at once. On false, reason says why.
    bool TakesNewFiles(std::string& reason) const;

private:
    FileSystem& files_;
    FileFolder where_;
};

}  // namespace os

#endif
