// SPDX-License-Identifier: MIT
// POSIX tests only: file-system calls replaced at link time for the test
// program and, on ELF systems, for every shared library it loads. Only for
// what the settings file's seam (FailingFileSystem.h) cannot reach: a point
// inside one of its calls, the flags of a system call, and the plain
// replace of WholeFile.h.
#ifndef TESTS_SUPPORT_FILECALLFAILURE_H
#define TESTS_SUPPORT_FILECALLFAILURE_H

#include <functional>

namespace testing_support {

// The replaced system calls (named apart from FailingFileSystem.h's steps,
// which every test program links).
enum class SystemCall {
    kFsync,
    kRename,  // rename and renameat
};

// The call of that kind after the next `skip` ones fails with error, `times`
// times in a row (the real call is not made).
void FailFileCall(SystemCall call, int error, int skip = 0, int times = 1);
// Ends every failure and action still pending.
void ClearFileCallFailures();

// The flags of the last creation of a temporary (openat with O_CREAT | O_EXCL).
int FlagsOfLastTemporaryCreation();

// action runs once, just before the next read of any descriptor.
void BeforeNextRead(std::function<void()> action);

// action runs once, just before the next flock of any descriptor: between a
// lock file's open and its lock.
void BeforeNextFlock(std::function<void()> action);

// action runs once, at the next fsync of any descriptor, before it is flushed.
void BeforeNextFsync(std::function<void()> action);

// action runs once, just after the next openat that creates nothing.
void AfterNextOpen(std::function<void()> action);

}  // namespace testing_support

#endif
