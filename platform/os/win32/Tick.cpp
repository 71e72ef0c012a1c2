// SPDX-License-Identifier: MIT
#include "os/Tick.h"

#include <windows.h>

namespace os {

std::uint32_t TickCount() { return static_cast<std::uint32_t>(GetTickCount()); }

void SleepMs(std::uint32_t milliseconds) { Sleep(milliseconds); }

}  // namespace os
