// SPDX-License-Identifier: MIT
#include "os/ThreadSlot.h"

#include <pthread.h>

namespace os {

static_assert(sizeof(pthread_key_t) <= sizeof(unsigned long), "a key must fit the index");

bool ThreadSlot::Create(ThreadEnded ended) noexcept {
    if (exists_) return true;
    pthread_key_t key;
    if (pthread_key_create(&key, ended) != 0) return false;
    index_ = static_cast<unsigned long>(key);
    exists_ = true;
    return true;
}

// Once deleted, the key's destructor is never run again, for any thread.
void ThreadSlot::Free() noexcept {
    if (!exists_) return;
    exists_ = false;
    pthread_key_delete(static_cast<pthread_key_t>(index_));
}

void* ThreadSlot::Get() const noexcept {
    return exists_ ? pthread_getspecific(static_cast<pthread_key_t>(index_)) : nullptr;
}

bool ThreadSlot::Set(void* pointer) noexcept {
    return exists_ && pthread_setspecific(static_cast<pthread_key_t>(index_), pointer) == 0;
}

}  // namespace os
