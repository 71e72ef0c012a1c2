#include "SettingsFile.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

#include "os/ConfigFolder.h"
#include "os/PrivateFolder.h"

namespace fs = std::filesystem;

namespace {

fs::path FolderOf(const std::string& file) {
    const fs::path parent = fs::path(file).parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

std::string Describe(const std::error_code& error) { return error.message(); }

}  // namespace

std::string DefaultSettingsFile() {
    const std::string folder = os::UserConfigFolder();
    if (folder.empty()) return std::string();
    return (fs::path(folder) / "basemgr" / "basemgr.ini").string();
}

std::string CheckSettingsFileReadable(const std::string& file, bool& exists) {
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    exists = false;
    if (status.type() == fs::file_type::not_found) return std::string();
    if (error) return "cannot read the settings file " + file + ": " + Describe(error);
    exists = true;
    if (status.type() == fs::file_type::directory) return "the settings file " + file + " is a folder";
    // A FIFO or a device would block the read, or never end it.
    if (status.type() != fs::file_type::regular) return "the settings file " + file + " is not a regular file";
    std::FILE* stream = std::fopen(file.c_str(), "rb");
    if (stream == nullptr) return "cannot read the settings file " + file;
    std::fclose(stream);
    return std::string();
}

std::string CheckSettingsFileWritable(const std::string& file) {
    std::error_code error;
    fs::path folder;
    if (fs::exists(file, error)) {
        // Opened for update: nothing is created, truncated or changed.
        std::FILE* stream = std::fopen(file.c_str(), "r+b");
        if (stream == nullptr) return "cannot write the settings file " + file + ": " + std::strerror(errno);
        std::fclose(stream);
        // A save writes a new file beside the one it replaces (a link's
        // target), and a lock file: its folder must take new files.
        const fs::path target = fs::canonical(file, error);
        if (error) return "cannot write the settings file " + file + ": " + Describe(error);
        folder = target.parent_path();
    } else {
        // The nearest folder that exists must take a new entry: the file
        // itself or the first missing folder on its way.
        folder = FolderOf(file);
        while (!fs::exists(folder, error)) {
            fs::path parent = folder.parent_path();
            if (parent.empty()) parent = ".";
            if (parent == folder) break;  // a root that does not exist
            folder = parent;
        }
        if (!fs::is_directory(folder, error))
            return "cannot write the settings file " + file + ": " + folder.string() + " is not a folder";
    }
    std::mt19937_64 random(
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()));
    const fs::path probe = folder / (".basemgr-host-" + std::to_string(random()) + ".tmp");
    std::FILE* stream = std::fopen(probe.string().c_str(), "wb");
    if (stream == nullptr)
        return "cannot write the settings file " + file + ": cannot create files in " + folder.string() + ": " +
               std::strerror(errno);
    std::fclose(stream);
    fs::remove(probe, error);
    return std::string();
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
