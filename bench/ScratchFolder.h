// SPDX-License-Identifier: MIT
// A folder of its own under the system's temporary folder (TMPDIR) for a
// benchmark's files, removed with everything in it when the suite ends.
#ifndef BENCH_SCRATCHFOLDER_H
#define BENCH_SCRATCHFOLDER_H

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

class ScratchFolder {
public:
    // The folder's name starts with prefix.
    explicit ScratchFolder(const std::string& prefix) {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

#endif
