// SPDX-License-Identifier: MIT
#include "os/CriticalSection.h"

#include <pthread.h>

#include <new>

namespace os {

static_assert(sizeof(pthread_mutex_t) <= 64, "storage too small for pthread_mutex_t");

namespace {
pthread_mutex_t* Native(unsigned char* storage) { return std::launder(reinterpret_cast<pthread_mutex_t*>(storage)); }
}  // namespace

CriticalSection::CriticalSection() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(new (storage_) pthread_mutex_t, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

CriticalSection::~CriticalSection() { pthread_mutex_destroy(Native(storage_)); }

void CriticalSection::Enter() { pthread_mutex_lock(Native(storage_)); }

// Succeeds for the thread already holding it, adding a level.
bool CriticalSection::TryEnter() { return pthread_mutex_trylock(Native(storage_)) == 0; }

void CriticalSection::Leave() { pthread_mutex_unlock(Native(storage_)); }

}  // namespace os
