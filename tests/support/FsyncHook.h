// SPDX-License-Identifier: MIT
// POSIX tests only: something to do when the process next flushes a file.
// This library replaces fsync for the test program and, on ELF systems, for
// every shared library it loads (a link-time replacement, like the one of
// operator new in AllocationFailure): a test can act at a known point inside
// a save, after the new file is written and before it is moved into place.
#ifndef TESTS_SUPPORT_FSYNCHOOK_H
#define TESTS_SUPPORT_FSYNCHOOK_H

#include <functional>

namespace testing_support {

// action runs once, at the next fsync of any descriptor, before it is flushed.
void BeforeNextFsync(std::function<void()> action);

}  // namespace testing_support

#endif
