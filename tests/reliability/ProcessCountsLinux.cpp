#include "ProcessCounts.h"

#include <dirent.h>

#include <thread>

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

void StartAndJoinAThread() {
    std::thread([] {}).join();
    // A joined thread may stay listed for a moment: wait for a steady count.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    for (int last = Threads(); std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const int now = Threads();
        if (now == last) return;
        last = now;
    }
}

bool CountsSettleAt(int fileDescriptors, int threads, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (OpenFileDescriptors() > fileDescriptors || Threads() > threads) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
