// SPDX-License-Identifier: MIT
// POSIX tests only: file-system calls that fail on demand. Like FsyncHook,
// this library replaces the calls at link time for the test program and, on
// ELF systems, for every shared library it loads, so a test can make one
// step of a save or a load fail and see what is left behind.
#ifndef TESTS_SUPPORT_FILECALLFAILURE_H
#define TESTS_SUPPORT_FILECALLFAILURE_H

#include <functional>

namespace testing_support {

enum class FileCall {
    kCreateTemporary,  // openat with O_CREAT | O_EXCL
    kFstat,
    kRead,
    kFsyncFile,
    kFsyncFolder,
    kCloseTemporary,  // close of the descriptor that kCreateTemporary gave
    kRename,          // rename and renameat
};

// The call of that kind after the next `skip` ones fails with error, `times`
// times in a row (the real call is not made, except close, which still closes).
void FailFileCall(FileCall call, int error, int skip = 0, int times = 1);
// Ends every failure and action still pending and resets the counts.
void ClearFileCallFailures();
// How many calls of that kind were made since the last clear, failed ones too.
int FileCallCount(FileCall call);

// action(folder, name) runs once, just before the next temporary is created
// under that name; the flags of each creation are kept.
void BeforeNextTemporaryCreation(std::function<void(int folder, const char* name)> action);
int FlagsOfLastTemporaryCreation();

// action runs once, just before the next read of any descriptor.
void BeforeNextRead(std::function<void()> action);

// action runs once, just before the next flock of any descriptor: between a
// lock file's open and its lock.
void BeforeNextFlock(std::function<void()> action);

// action runs once, just after the next openat that creates nothing.
void AfterNextOpen(std::function<void()> action);

}  // namespace testing_support

#endif
