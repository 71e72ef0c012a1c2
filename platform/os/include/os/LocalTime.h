// SPDX-License-Identifier: MIT
// The local calendar time of a moment, thread-safe (no shared static buffer).
#ifndef OS_LOCALTIME_H
#define OS_LOCALTIME_H

#include <ctime>

namespace os {

// False when the moment cannot be converted; local is then left alone.
bool ToLocalTime(std::time_t moment, std::tm& local);

}  // namespace os

#endif
