// SPDX-License-Identifier: MIT
#include "os/ModulePin.h"

#include <dlfcn.h>

namespace os {

bool PinModuleOf(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return false;
    // Marks the loaded module as never to be unloaded; the extra reference is
    // kept on purpose.
    return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

}  // namespace os
