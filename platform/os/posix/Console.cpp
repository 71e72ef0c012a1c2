// SPDX-License-Identifier: MIT
#include "os/Console.h"

namespace os {

void UseUtf8Console() {}

}  // namespace os
