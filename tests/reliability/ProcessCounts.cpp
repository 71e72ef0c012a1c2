// SPDX-License-Identifier: MIT
// What both systems' counts share: a settled baseline and a bounded wait for
// the counts to come back to it.
#include "ProcessCounts.h"

#include <thread>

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
