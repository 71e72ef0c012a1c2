// The library's entry point. The linker takes it for every library that links
// the OS layer (the runtime's default comes later in the link); with no hook
// created it only reports success, as the default does.
#include "os/ModuleLifetime.h"

#include <windows.h>

namespace os {
namespace {
UnloadHook::Handler unloadHandler = nullptr;
}  // namespace

UnloadHook::UnloadHook(Handler handler) : handler_(handler) { unloadHandler = handler_; }

// The handler runs from DllMain instead, ahead of the static destructors.
UnloadHook::~UnloadHook() {}

// At process exit the handler is not called at all (see DllMain).
UnloadKind CurrentUnloadKind() { return UnloadKind::UnloadUnderLoaderLock; }

}  // namespace os

// Nothing to do on load or for threads. On DLL_PROCESS_DETACH from FreeLibrary
// (reserved null) the handler runs, under the loader lock: it must not wait for
// a thread to end, as that thread needs the same lock to end. When the process
// is terminating (reserved not null) the other threads are already gone and
// the loader lock forbids FreeLibrary and WSACleanup: nothing is torn down.
extern "C" BOOL WINAPI DllMain(HINSTANCE /*instance*/, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr && os::unloadHandler != nullptr) {
        const os::UnloadHook::Handler handler = os::unloadHandler;
        os::unloadHandler = nullptr;
        handler();
    }
    return TRUE;
}
