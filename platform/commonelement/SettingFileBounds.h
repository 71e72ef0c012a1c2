// SPDX-License-Identifier: MIT
// The writers' lock of the settings-file facility, for its code and for the
// words on its failures.
#ifndef COMMONELEMENT_SETTINGFILEBOUNDS_H
#define COMMONELEMENT_SETTINGFILEBOUNDS_H

// How long a writer waits for another one before it gives up.
constexpr unsigned kLockWaitMs = 2000;

// The lock file's name beside the file: "<file>.lock".
constexpr char kLockSuffix[] = ".lock";

#endif
