// SPDX-License-Identifier: MIT
// The component's entry point, compiled into the component only: the other
// libraries that link the OS layer keep the runtime's default.
#include <windows.h>

#include "UnloadHandler.h"

// Nothing to do on load or for threads. On DLL_PROCESS_DETACH from FreeLibrary
// (reserved null) the handler runs, under the loader lock: it must not wait for
// a thread to end, as that thread needs the same lock to end. When the process
// is terminating (reserved not null) the other threads are already gone and
// the loader lock forbids FreeLibrary and WSACleanup: nothing is torn down.
extern "C" BOOL WINAPI DllMain(HINSTANCE /*instance*/, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) os::RunUnloadHandler();
    return TRUE;
}
