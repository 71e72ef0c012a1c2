// SPDX-License-Identifier: MIT
// What the process holds: open file descriptors (Linux, from /proc) and
// threads (Linux from /proc, Windows from a thread snapshot).
#ifndef TESTS_RELIABILITY_PROCESSCOUNTS_H
#define TESTS_RELIABILITY_PROCESSCOUNTS_H

#include <chrono>

// Linux only (0 on Windows, which counts every kind of handle, the system's
// own included, and has no plain count of open files).
int OpenFileDescriptors();
int Threads();

// Starts and joins one thread, so that a thread that a runtime starts along
// with the first one (ThreadSanitizer's own) is there before a count that
// serves as the baseline.
void StartAndJoinAThread();

// Polls until both counts are at most the given ones (an ended thread may
// take a moment to leave the list); false on timeout.
bool CountsSettleAt(int fileDescriptors, int threads, std::chrono::milliseconds timeout);

#endif
