#include "SettingsFile.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "os/ConfigFolder.h"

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
    std::FILE* stream = std::fopen(file.c_str(), "rb");
    if (stream == nullptr) return "cannot read the settings file " + file;
    std::fclose(stream);
    return std::string();
}

std::string CheckSettingsFileWritable(const std::string& file) {
    std::error_code error;
    if (fs::exists(file, error)) {
        // Opened for update: nothing is created, truncated or changed.
        std::FILE* stream = std::fopen(file.c_str(), "r+b");
        if (stream == nullptr) return "cannot write the settings file " + file;
        std::fclose(stream);
        return std::string();
    }
    // The nearest folder that exists must take a new entry: the file itself or
    // the first missing folder on its way.
    fs::path folder = FolderOf(file);
    while (!fs::exists(folder, error)) {
        fs::path parent = folder.parent_path();
        if (parent.empty()) parent = ".";
        if (parent == folder) break;  // a root that does not exist
        folder = parent;
    }
    if (!fs::is_directory(folder, error))
        return "cannot write the settings file " + file + ": " + folder.string() + " is not a folder";
    std::mt19937_64 random(
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()));
    const fs::path probe = folder / (".basemgr-host-" + std::to_string(random()) + ".tmp");
    std::FILE* stream = std::fopen(probe.string().c_str(), "wb");
    if (stream == nullptr)
        return "cannot write the settings file " + file + ": cannot create files in " + folder.string();
    std::fclose(stream);
    fs::remove(probe, error);
    return std::string();
}

std::string CreateSettingsFolder(const std::string& file) {
    std::error_code error;
    const fs::path folder = FolderOf(file);
    fs::create_directories(folder, error);
    if (error) return "cannot create the folder " + folder.string() + ": " + Describe(error);
    return std::string();
}
