// SPDX-License-Identifier: MIT
#include "ProcessCounts.h"

#include <dirent.h>

namespace {

// Entries of a /proc folder other than "." and "..". The count includes the
// descriptor that reading /proc/self/fd itself holds open, the same every time.
int EntriesOf(const char* folder) {
    DIR* directory = opendir(folder);
    if (directory == nullptr) return -1;
    int count = 0;
    while (const dirent* entry = readdir(directory)) {
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(directory);
    return count;
}

}  // namespace

int OpenFileDescriptors() { return EntriesOf("/proc/self/fd"); }

int Threads() { return EntriesOf("/proc/self/task"); }
