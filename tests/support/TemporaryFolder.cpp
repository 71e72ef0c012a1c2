// SPDX-License-Identifier: MIT
#include "TemporaryFolder.h"

#include <atomic>
#include <chrono>
#include <random>
#include <system_error>

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
    static std::atomic<unsigned> counter{0};
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return;
    std::random_device random;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The counter tells folders of one process apart; the clock and the random number tell
        // processes apart.
        const std::filesystem::path folder = base / (prefix + "-" + std::to_string(stamp) + "-" +
                                                     std::to_string(random()) + "-" + std::to_string(counter++));
        // False without an error means that the name is already taken, so another is tried. Since
        // path_ is set only after a creation, the destructor removes no folder that this object
        // did not make.
        if (std::filesystem::create_directory(folder, error)) {
            path_ = folder;
            return;
        }
    }
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    if (!path_.empty() && !keep_) std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TemporaryFolder::Entries() const {
    std::vector<std::string> names;
    // Lists one level only, in no set order, and throws when the folder cannot be opened.
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    return names;
}
