// SPDX-License-Identifier: MIT
// A fresh folder under the system's temporary folder for one test, removed
// with everything in it afterwards unless the test keeps it.
#ifndef TESTS_SUPPORT_TEMPORARYFOLDER_H
#define TESTS_SUPPORT_TEMPORARYFOLDER_H

#include <filesystem>
#include <string>
#include <vector>

class TemporaryFolder {
public:
    // The folder's name starts with prefix and is unique among test
    // processes running at the same time. Path() is empty when no folder
    // could be made.
    explicit TemporaryFolder(const std::string& prefix = "basemgr");
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // A file in the folder, by name.
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    // Names of everything in the folder, to see that no temporary was left.
    std::vector<std::string> Entries() const;
    // Leaves the folder on disk, to look at after a failure.
    void Keep() { keep_ = true; }

private:
    std::filesystem::path path_;
    bool keep_ = false;
};

#endif
