// SPDX-License-Identifier: MIT
// Between the unload hook and the component's entry point, which runs it.
#ifndef OS_WIN32_UNLOADHANDLER_H
#define OS_WIN32_UNLOADHANDLER_H

namespace os {

// Runs the hook's handler once; nothing when no hook was made.
void RunUnloadHandler();

}  // namespace os

#endif
