// SPDX-License-Identifier: MIT
// The file-system calls that a settings file's loads and saves are made of,
// behind one small interface: the system's own (RealFileSystem) by default,
// and in the tests a wrapper that makes any of them fail, on either system.
// Each call is told the name of the file it works on and returns a status;
// FolderFile puts them together into a read, a lock and a replace.
#ifndef OS_FILESYSTEM_H
#define OS_FILESYSTEM_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace os {

class FileLock;

enum class FileStatus {
    kOk,
    kMissing,      // no such file, or no folder on the way
    kExists,       // CreateTemporary: the name is taken (the caller tries another)
    kDenied,       // no permission (for the temporary: the file it replaces may not be written)
    kNotRegular,   // a folder, FIFO or device where a regular file belongs
    kTooLarge,     // Read: larger than the reader accepts
    kForeignLink,  // OpenFolder: see LinkResolution::kForeignLink
    kSystemLink,   // OpenFolder, for a replace: see FolderFile::OpenResult::kSystemLink
    kBusy,         // Lock: another holder kept it for the whole wait
    kSwapped,      // the name leads to another file (or a link) than the one read
    kNoMemory,
    kFailed,       // an I/O error, a loop of links, a folder that cannot be opened (errno says why on POSIX)
    kNameTooLong,  // OpenFolder: the path, or a name on it, is longer than the system allows
};

// Which file a read saw: the replace that follows is refused when the name
// leads to another one by then.
struct FileIdentity {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t index = 0;
};

// What the folder is opened for. Opened for reading only, the file is read
// once and never locked or replaced: on POSIX a path without links is then
// opened in one call, the file itself and no folder.
enum class FileUse { kRead, kReadAndReplace };

// A file's folder, reached once with every link on the way followed, and the
// file's name there. POSIX: a descriptor of the folder, or (opened for
// reading only) of the file itself until it is read; Windows: the folder's
// path, ending in its separator (empty for the working folder).
struct FileFolder {
    bool opened = false;  // false: the folder is missing, reads find no file
    std::intptr_t folder = -1;
    mutable std::intptr_t file = -1;
    std::string path;
    std::string name;
    // POSIX, opened for reading only: name is a link of the kernel's own, and
    // the file is what opening through it gives.
    bool throughSystemLink = false;
};

// A new file being written in a folder: the temporary that takes a file's place.
struct NewFile {
    std::intptr_t handle = -1;
    std::string name;  // in the folder, chosen by the caller
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Follows path's links and opens the folder of the file they lead to (see
    // FolderFile::Open). kMissing: a folder on the way is missing.
    virtual FileStatus OpenFolder(const std::string& path, FileUse use, FileFolder& folder) = 0;
    // Lets go of what OpenFolder opened.
    virtual void CloseFolder(FileFolder& folder) = 0;
    // Reads the whole file called name when it is a regular file of at most
    // mostBytes bytes; never blocks, allocates only after the size is known,
    // and leaves contents alone unless kOk. identity: which file was read.
    virtual FileStatus Read(const FileFolder& folder, const std::string& name, std::size_t mostBytes,
                            std::string& contents, FileIdentity& identity) = 0;
    // Takes the writers' lock on the lock file called name, waiting at most timeoutMs.
    virtual FileStatus Lock(const FileFolder& folder, const std::string& name, unsigned timeoutMs, FileLock& lock) = 0;
    // Creates file.name beside the file called name, only if nobody has that
    // name yet (kExists), to take name's place: with its owner, group and
    // permissions, or its owner's alone when name is missing. kSwapped when
    // name no longer leads to the file that replaced saw, kDenied when that
    // file may not be written.
    virtual FileStatus CreateTemporary(const FileFolder& folder, const std::string& name, const FileIdentity& replaced,
                                       NewFile& file) = 0;
    virtual FileStatus Write(NewFile& file, const std::string& contents) = 0;
    // To the disk.
    virtual FileStatus Flush(NewFile& file) = 0;
    // Closed whatever the result.
    virtual FileStatus Close(NewFile& file) = 0;
    // Moves the closed temporary over the file called name in one step. POSIX
    // asks once more here whether name still leads to the file that replaced
    // saw (kSwapped); Windows asked before the temporary was created.
    virtual FileStatus Replace(const FileFolder& folder, const std::string& temporary, const std::string& name,
                               const FileIdentity& replaced) = 0;
    // The folder's entries to the disk, after a replace (name: the file replaced).
    virtual FileStatus FlushFolder(const FileFolder& folder, const std::string& name) = 0;
    // Removes the file called name, a temporary that was not moved into place.
    virtual void Remove(const FileFolder& folder, const std::string& name) = 0;
};

// The system's own calls, for the life of the process.
FileSystem& RealFileSystem();

// A name for a temporary beside the file called name: this process's, this
// moment's, and different for every attempt.
std::string TemporaryName(const std::string& name, unsigned attempt);

}  // namespace os

#endif
