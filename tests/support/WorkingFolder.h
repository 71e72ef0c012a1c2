// SPDX-License-Identifier: MIT
// The process's working folder changed for one test and restored afterwards,
// also when an assertion ends the test early.
#ifndef TESTS_SUPPORT_WORKINGFOLDER_H
#define TESTS_SUPPORT_WORKINGFOLDER_H

#include <filesystem>
#include <system_error>

class WorkingFolder {
public:
    explicit WorkingFolder(const std::filesystem::path& folder) : before_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    // Never throws: a folder that went away leaves the process where it is.
    ~WorkingFolder() {
        std::error_code ignored;
        std::filesystem::current_path(before_, ignored);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    // A further change, still restored to the first folder at the end.
    void MoveTo(const std::filesystem::path& folder) { std::filesystem::current_path(folder); }

private:
    std::filesystem::path before_;
};

#endif
