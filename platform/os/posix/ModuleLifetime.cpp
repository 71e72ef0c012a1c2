// SPDX-License-Identifier: MIT
#include "os/ModuleLifetime.h"

#include <semaphore.h>
#include <sys/mman.h>

// The C++ runtime's registry of exit and unload work. An entry made for a
// library runs when that library is unloaded or, if it never is, at exit; an
// entry made under a handle that no library has runs at exit only.
extern "C" int __cxa_atexit(void (*routine)(void*), void* argument, void* library);
// This library's own handle, as the compiler passes it for static destructors.
extern "C" void* __dso_handle __attribute__((visibility("hidden")));

namespace os {
namespace {

UnloadHook::Handler unloadHandler = nullptr;

// Posted at exit, never at an unload. It lives in a page of its own and is
// posted by the C library's own routine, because both must outlive an earlier
// unload of this library; one page per load, kept on purpose (a mapping, not
// the heap, so that leak checkers do not count it).
sem_t* exitMarker = nullptr;

void RunUnloadHandler(void* /*unused*/) {
    const UnloadHook::Handler handler = unloadHandler;
    unloadHandler = nullptr;
    if (handler != nullptr) handler();
}

}  // namespace

// Entries run in reverse order of registration: the marker, made second, is
// posted at exit before the handler runs. At an unload only the handler runs.
UnloadHook::UnloadHook(Handler handler) {
    unloadHandler = handler;
    __cxa_atexit(&RunUnloadHandler, nullptr, &__dso_handle);
    void* page = mmap(nullptr, sizeof(sem_t), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // Without a marker every run counts as an unload, which waits.
    if (page == MAP_FAILED) return;
    sem_t* marker = static_cast<sem_t*>(page);
    if (sem_init(marker, 0, 0) != 0) {
        munmap(page, sizeof(sem_t));
        return;
    }
    const auto post = reinterpret_cast<void (*)(void*)>(reinterpret_cast<void (*)()>(&sem_post));
    // The marker's own address serves as that handle. (Not null: some
    // runtimes take a null handle for atexit and call the routine bare.)
    if (__cxa_atexit(post, marker, marker) == 0) exitMarker = marker;
}

UnloadHook::~UnloadHook() {}

UnloadKind CurrentUnloadKind() {
    int posted = 0;
    const bool exiting = exitMarker != nullptr && sem_getvalue(exitMarker, &posted) == 0 && posted > 0;
    return exiting ? UnloadKind::ProcessExit : UnloadKind::Unload;
}

}  // namespace os
