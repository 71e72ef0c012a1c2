// SPDX-License-Identifier: MIT
// The unload hook on Windows: its handler is run by the component's entry
// point (DllMain.cpp), which only the component links.
#include "os/ModuleLifetime.h"

#include "UnloadHandler.h"

namespace os {
namespace {
UnloadHook::Handler unloadHandler = nullptr;
}  // namespace

UnloadHook::UnloadHook(Handler handler) { unloadHandler = handler; }

// The handler runs from DllMain instead, ahead of the static destructors.
UnloadHook::~UnloadHook() {}

void RunUnloadHandler() {
    const UnloadHook::Handler handler = unloadHandler;
    unloadHandler = nullptr;
    if (handler != nullptr) handler();
}

// At process exit the handler is not called at all (see DllMain).
UnloadKind CurrentUnloadKind() { return UnloadKind::UnloadUnderLoaderLock; }

}  // namespace os
