// SPDX-License-Identifier: MIT
#include "PlantedDecoy.h"

#include <system_error>

bool PlantDecoys(const std::filesystem::path& folder, const std::vector<std::string>& fileNames) {
    for (const std::string& name : fileNames) {
        std::error_code error;
        // An existing file of that name is replaced, so a decoy can stand in for a real library.
        // The first failure ends the loop and leaves the decoys already copied in folder.
        std::filesystem::copy_file(PLANTED_DECOY_FILE, folder / name, std::filesystem::copy_options::overwrite_existing,
                                   error);
        if (error) return false;
    }
    return true;
}

bool DecoyRanIn(const std::filesystem::path& folder) {
    std::error_code error;
    return std::filesystem::exists(folder / "planted-code-ran", error);
}
