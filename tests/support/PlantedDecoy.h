// SPDX-License-Identifier: MIT
// Decoys: copies of a library that, when loaded, marks the working folder it
// was loaded in. A test plants them under the names of the component's
// siblings (or of system libraries) where no search may reach, and checks
// afterwards that no mark appeared.
#ifndef TESTS_SUPPORT_PLANTEDDECOY_H
#define TESTS_SUPPORT_PLANTEDDECOY_H

#include <filesystem>
#include <string>
#include <vector>

// Copies the decoy into folder under each of fileNames; false if one failed.
bool PlantDecoys(const std::filesystem::path& folder, const std::vector<std::string>& fileNames);

// True when a decoy was loaded while folder was the working folder.
bool DecoyRanIn(const std::filesystem::path& folder);

#endif
