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
#include "os/WholeFile.h"

namespace os {

// Which file a read saw: the replace that follows is refused when the name
// leads to another one by then.
struct FileIdentity {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t index = 0;
};

class FolderFile {
public:
    enum class OpenResult {
        kOpened,
        kMissingFolder,  // reads find no file; replaces fail
        kForeignLink,    // see LinkResolution::kForeignLink; nothing is opened
        kFailed,         // a loop of links, a folder that cannot be opened (errno says why on POSIX)
        kNoMemory,
    };

    FolderFile() = default;
    ~FolderFile();
    FolderFile(const FolderFile&) = delete;
    FolderFile& operator=(const FolderFile&) = delete;

    // What the file is opened for. Opened for reading only, it is read once
    // and never locked or replaced: on POSIX a path without links is then
    // opened in one call, the file itself and no folder.
    enum class Use { kRead, kReadAndReplace };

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
        kNotCreated,  // the temporary file beside it
        kNotWritten,  // the new contents (or its mode) into the temporary
        kNotFlushed,
        kNotClosed,
        kNotMoved,  // the temporary into the file's place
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
    void Close();

    std::intptr_t folder_ = -1;        // a descriptor of the folder on POSIX; unused on Windows
    mutable std::intptr_t file_ = -1;  // POSIX, opened for reading only: the file, until read
    std::string path_;                 // the file's full path, links followed (Windows)
    std::string name_;                 // its name in the folder
};

}  // namespace os

#endif
