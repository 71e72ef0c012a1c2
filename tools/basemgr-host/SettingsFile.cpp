// SPDX-License-Identifier: MIT
#include "SettingsFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "os/ConfigFolder.h"
#include "os/FolderFile.h"
#include "os/PrivateFolder.h"

namespace fs = std::filesystem;

namespace {

fs::path FolderOf(const std::string& file) {
    const fs::path parent = fs::path(file).parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

std::string Describe(const std::error_code& error) { return error.message(); }

const char kMissingFolder[] = "a folder on the way is missing";

// Empty when opened; kMissingFolder, or what else is wrong.
std::string OpenFailure(os::FolderFile::OpenResult result) {
    switch (result) {
        case os::FolderFile::OpenResult::kOpened: return std::string();
        case os::FolderFile::OpenResult::kMissingFolder: return kMissingFolder;
        case os::FolderFile::OpenResult::kForeignLink:
            return "it is reached through a link owned by another user in a shared folder";
        case os::FolderFile::OpenResult::kSystemLink:
            return "it is a link of the system's own to an open file (/proc/PID/fd/N, /dev/fd/N, /dev/stdin), which a "
                   "save cannot replace";
        case os::FolderFile::OpenResult::kFailed: return "a loop of links or a folder that cannot be opened";
        case os::FolderFile::OpenResult::kNoMemory: return "out of memory";
        case os::FolderFile::OpenResult::kNameTooLong: return "the name is longer than the system allows";
    }
    return "cannot be opened";
}

// The folder that a path's file lies in, links followed, for messages only.
std::string ShownFolder(const std::string& path) {
    std::error_code error;
    const fs::path real = fs::weakly_canonical(path, error);
    return (error ? FolderOf(path) : real.parent_path()).string();
}

// A file whose folders are missing: the nearest folder that exists, reached
// as the component reaches folders, must take the first missing one.
std::string CheckNearestFolder(const std::string& file) {
    const std::string cannot = "cannot write the settings file " + file;
    std::string missing = fs::path(file).parent_path().string();
    for (;;) {
        os::FolderFile nearest;
        const std::string failure = OpenFailure(nearest.Open(missing));
        if (failure == kMissingFolder) {
            const fs::path parent = fs::path(missing).parent_path();
            if (parent.empty() || parent == fs::path(missing)) return cannot;
            missing = parent.string();
            continue;
        }
        if (!failure.empty()) return cannot + ": " + failure;
        bool folder = false;
        bool writable = false;
        if (nearest.Examine(folder, writable) != os::FileReadResult::kMissing)
            return folder ? std::string()
                          : cannot + ": " + missing + " is not a folder";  // made meanwhile: the save tells
        std::string reason;
        if (nearest.TakesNewFiles(reason)) return std::string();
        return cannot + ": cannot create files in " + ShownFolder(missing) + ": " + reason;
    }
}

}  // namespace

std::string DefaultSettingsFile() {
    const std::string folder = os::UserConfigFolder();
    if (folder.empty()) return std::string();
    return (fs::path(folder) / "basemgr" / "basemgr.ini").string();
}

std::string CheckSettingsFile(const std::string& file, bool forWriting, bool& exists) {
    exists = false;
    const std::string cannot = std::string("cannot ") + (forWriting ? "write" : "read") + " the settings file " + file;
    // The file's folder as the component reaches it, links judged alike.
    os::FolderFile settings;
    const os::FolderFile::OpenResult opened = settings.Open(file);
    // Read through, as the kernel opens it: the component's load judges what it leads to.
    if (opened == os::FolderFile::OpenResult::kSystemLink && !forWriting) {
        exists = true;
        return std::string();
    }
    const std::string failure = OpenFailure(opened);
    if (failure == kMissingFolder) return forWriting ? CheckNearestFolder(file) : std::string();
    if (!failure.empty()) return cannot + ": " + failure;
    // Opened once, without waiting: a FIFO or a device would block the read,
    // or never end it, and the name may be given to one at any moment. Every
    // later look is at what this open found; the component reads the file.
    bool folder = false;
    bool writable = false;
    const os::FileReadResult look = settings.Examine(folder, writable);
    if (look != os::FileReadResult::kMissing) {
        exists = true;
        if (folder) return "the settings file " + file + " is a folder";
        if (look == os::FileReadResult::kNotRegular) return "the settings file " + file + " is not a regular file";
        if (look != os::FileReadResult::kRead) return cannot + ": " + os::DescribeReadResult(look);
        if (!forWriting) return std::string();
        if (!writable) return cannot + ": " + std::strerror(EACCES);
    } else if (!forWriting) {
        return std::string();
    }
    // A save writes a new file beside the one it replaces (a link's target),
    // and a lock file: the folder must take new files.
    std::string reason;
    if (settings.TakesNewFiles(reason)) return std::string();
    return cannot + ": cannot create files in " + ShownFolder(file) + ": " + reason;
}

std::string CheckSettingsFileWritable(const std::string& file) {
    bool exists = false;
    return CheckSettingsFile(file, true, exists);
}

std::string CreateSettingsFolder(const std::string& file) {
    // Each missing folder on the way, outermost first, for the user alone:
    // the settings are the user's own, whatever the umask says.
    std::vector<fs::path> missing;
    std::error_code error;
    for (fs::path folder = FolderOf(file); !fs::exists(folder, error); folder = folder.parent_path()) {
        if (error) return "cannot create the folder " + folder.string() + ": " + Describe(error);
        missing.push_back(folder);
        if (folder.parent_path().empty() || folder.parent_path() == folder) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        std::string reason;
        if (os::CreatePrivateFolder(it->string(), reason) < 0)
            return "cannot create the folder " + it->string() + ": " + reason;
    }
    return std::string();
}
