/*
 * Counts this process's threads from a system-wide snapshot; two polling waits, 5 ms a step, build
 * on that count.
 */
#include "ProcessCounts.h"

#include <windows.h>
#include <tlhelp32.h>

#include <climits>
#include <thread>

int OpenFileDescriptors() { return 0; }

int Threads() {
    // The snapshot covers the threads of all processes whatever id is passed, hence the owner
    // check below.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    const DWORD self = GetCurrentProcessId();
    int count = 0;
    THREADENTRY32 entry{};
    // Thread32First fails unless dwSize is set beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == self) ++count;
    }
    CloseHandle(snapshot);
    return count;
}

void StartAndJoinAThread() {
    std::thread([] {}).join();
    // A joined thread may stay listed for a moment: wait for a steady count.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    // Two equal readings in a row count as steady; after a second it returns without them.
    for (int last = Threads(); std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const int now = Threads();
        if (now == last) return;
        last = now;
    }
}

// The thread count is an upper limit: with threads = 5, a count of 4 passes at once. Descriptors
// are not compared.
bool CountsSettleAt(int /*fileDescriptors*/, int threads, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (Threads() > threads) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
