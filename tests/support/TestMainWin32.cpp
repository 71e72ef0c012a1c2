// SPDX-License-Identifier: MIT
// The main of the Windows test programs: GoogleTest's, and then, in 32-bit
// programs, the program's other threads ended one at a time before the
// process exits. Windows' exit ends them too, all at once; under 32-bit Wine
// (8.0, as Debian 12 has it) a thread that the exit wakes from a wait
// sometimes faults in Wine's own signal handler and the process dies of
// SIGSEGV after every test has passed (about 1 exit in 200 with one waiting
// thread, never with none, never under 64-bit Wine). GoogleTest leaves such a
// thread: on Windows, the first SCOPED_TRACE of a thread starts a thread that
// waits for that thread's end.
#include <gtest/gtest.h>

#include <cstdio>

#include <windows.h>
#include <tlhelp32.h>

namespace {

#ifndef _WIN64
// Each thread of this process but the calling one, ended and waited for.
// What the system's exit would do next; a snapshot that fails leaves it so.
// A thread on its way out is given a moment first: cut off inside its exit,
// it would leave the loader's lock held and the process's own exit waiting
// for it forever.
void EndOtherThreads() {
    const DWORD process = GetCurrentProcessId();
    const DWORD self = GetCurrentThreadId();
    for (int round = 0; round < 10; ++round) {
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
        if (snapshot == INVALID_HANDLE_VALUE) return;
        bool ended = false;
        THREADENTRY32 entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
            if (entry.th32OwnerProcessID != process || entry.th32ThreadID == self) continue;
            HANDLE thread = OpenThread(THREAD_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ThreadID);
            if (thread == nullptr) continue;
            if (WaitForSingleObject(thread, 100) != WAIT_OBJECT_0 && TerminateThread(thread, 0))
                WaitForSingleObject(thread, 5000);
            CloseHandle(thread);
            ended = true;
        }
        CloseHandle(snapshot);
        if (!ended) return;
    }
}
#endif

}  // namespace

int main(int argc, char** argv) {
    std::printf("Running main() from %s\n", __FILE__);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::fflush(stdout);
    std::fflush(stderr);
#ifndef _WIN64
    EndOtherThreads();
#endif
    return result;
}
