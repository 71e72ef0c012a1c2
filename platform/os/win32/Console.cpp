// SPDX-License-Identifier: MIT
#include "os/Console.h"

#include <windows.h>

namespace os {

// Without a console (output redirected) this fails harmlessly.
void UseUtf8Console() { SetConsoleOutputCP(CP_UTF8); }

}  // namespace os
