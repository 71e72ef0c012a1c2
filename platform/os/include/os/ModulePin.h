// SPDX-License-Identifier: MIT
// Keeping a module's code loaded for the rest of the process.
//
// A thread that is let go while it still runs (see Thread::Detach) goes on
// executing the code of the module that started it; that module must then
// never be unloaded, or the thread would run into unmapped memory.
#ifndef OS_MODULEPIN_H
#define OS_MODULEPIN_H

namespace os {

// Pins the module that contains address: later unloads leave it in place.
// False when the module cannot be told or pinned (the program itself is
// never unloaded anyway).
bool PinModuleOf(const void* address);

namespace {
// Pins the module whose code makes this call: each module that includes this
// header has its own copy, and its own anchor.
inline bool PinThisModule() {
    static const char anchor = 0;
    return PinModuleOf(&anchor);
}
}  // namespace

}  // namespace os

#endif
