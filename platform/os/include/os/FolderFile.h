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
        kFailed,         // a loop of links, a folder that cannot be opened
        kNoMemory,
    };

    FolderFile() = default;
    ~FolderFile();
    FolderFile(const FolderFile&) = delete;
    FolderFile& operator=(const FolderFile&) = delete;

    // Follows path's links and opens the folder of the file they lead to.
    OpenResult Open(const std::string& path);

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

private:
    void Close();

    std::intptr_t folder_ = -1;  // a descriptor of the folder on POSIX; unused on Windows
    std::string path_;           // the file's full path, links followed
    std::string name_;           // its name in the folder
};

}  // namespace os

#endif
