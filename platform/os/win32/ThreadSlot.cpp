// SPDX-License-Identifier: MIT
#include "os/ThreadSlot.h"

#include <windows.h>

#include <type_traits>

namespace os {

static_assert(sizeof(DWORD) <= sizeof(unsigned long), "an index must fit");
static_assert(std::is_same<ThreadSlot::ThreadEnded, PFLS_CALLBACK_FUNCTION>::value, "the callback's type");

// Fiber-local storage: its callback runs when a thread ends, which thread-
// local storage (TlsAlloc) has none of, and FlsFree unregisters it (calling it
// for every pointer still set, on the freeing thread).
bool ThreadSlot::Create(ThreadEnded ended) noexcept {
    if (exists_) return true;
    const DWORD index = FlsAlloc(ended);
    if (index == FLS_OUT_OF_INDEXES) return false;
    index_ = index;
    exists_ = true;
    return true;
}

void ThreadSlot::Free() noexcept {
    if (!exists_) return;
    exists_ = false;
    FlsFree(static_cast<DWORD>(index_));
}

void* ThreadSlot::Get() const noexcept { return exists_ ? FlsGetValue(static_cast<DWORD>(index_)) : nullptr; }

bool ThreadSlot::Set(void* pointer) noexcept {
    return exists_ && FlsSetValue(static_cast<DWORD>(index_), pointer) != FALSE;
}

}  // namespace os
