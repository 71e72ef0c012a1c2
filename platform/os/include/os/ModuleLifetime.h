// SPDX-License-Identifier: MIT
// The library's unload hook.
//
// A library creates one UnloadHook as a static object, defined after the
// objects the handler uses (so it is destroyed before them). The handler runs
// once when the library is unloaded: on POSIX at dlclose or normal process
// exit; on Windows from DllMain's DLL_PROCESS_DETACH when the library is freed.
// When the process is terminating on Windows, other threads are already gone
// and the loader lock forbids freeing libraries, so the handler is not called.
//
// On Windows the handler runs under the loader lock. Whatever it reaches (the
// service's destruction, StopUA, a stack or message pump being stopped) must
// never wait for a thread to end: the ending thread needs that same lock, so
// the wait deadlocks. Ask the thread to stop and let it go, or stop it
// elsewhere before the library is freed.
#ifndef OS_MODULELIFETIME_H
#define OS_MODULELIFETIME_H

namespace os {

class UnloadHook {
public:
    using Handler = void (*)();
    explicit UnloadHook(Handler handler);
    ~UnloadHook();
    UnloadHook(const UnloadHook&) = delete;
    UnloadHook& operator=(const UnloadHook&) = delete;
};

// The world the handler runs in, as asked from the handler: one for each row
// of the exit-and-unload table (docs/ARCHITECTURE.md, "Exit and unload"),
// which says what the code may assume in each. At process exit on Windows
// the handler is not called.
enum class UnloadKind {
    ProcessExit,            // POSIX exit or return from main
    Unload,                 // POSIX dlclose
    UnloadUnderLoaderLock,  // Windows FreeLibrary
};
UnloadKind CurrentUnloadKind();

}  // namespace os

#endif
