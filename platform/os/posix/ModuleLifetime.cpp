#include "os/ModuleLifetime.h"

namespace os {

UnloadHook::UnloadHook(Handler handler) : handler_(handler) {}

// Static objects are destroyed at dlclose and at normal exit, in reverse order
// of construction: the handler runs before the objects defined ahead of the hook.
UnloadHook::~UnloadHook() {
    if (handler_ != nullptr) handler_();
}

// dlclose and exit hold no lock that an ending thread needs.
bool UnloadMayWaitForThreads() { return true; }

}  // namespace os
