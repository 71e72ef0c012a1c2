// SPDX-License-Identifier: MIT
#include "os/Thread.h"

#include <pthread.h>

#include <new>

namespace os {

static_assert(sizeof(pthread_t) <= 16, "storage too small for pthread_t");

namespace {

struct StartRequest {
    Thread::Routine routine;
    void* argument;
};

pthread_t* Native(unsigned char* storage) { return std::launder(reinterpret_cast<pthread_t*>(storage)); }
const pthread_t* Native(const unsigned char* storage) {
    return std::launder(reinterpret_cast<const pthread_t*>(storage));
}

// Copies the request and frees it before the routine runs, so nothing stays allocated however long
// the routine takes.
extern "C" void* RunStartRequest(void* parameter) {
    const StartRequest request = *static_cast<StartRequest*>(parameter);
    delete static_cast<StartRequest*>(parameter);
    request.routine(request.argument);
    return nullptr;
}

}  // namespace

Thread::Thread() : storage_{}, attached_(false) { new (storage_) pthread_t(); }

Thread::~Thread() {
    if (attached_) Detach();
}

bool Thread::Start(Routine routine, void* argument) {
    if (attached_) return false;
    StartRequest* request = new (std::nothrow) StartRequest{routine, argument};
    if (request == nullptr) return false;
    // Once the thread is created, it owns the request; on failure it never ran, so the request is
    // freed here.
    if (pthread_create(Native(storage_), nullptr, &RunStartRequest, request) != 0) {
        delete request;
        return false;
    }
    attached_ = true;
    return true;
}

bool Thread::IsCurrent() const { return attached_ && pthread_equal(*Native(storage_), pthread_self()) != 0; }

void Thread::Join() {
    if (!attached_) return;
    pthread_join(*Native(storage_), nullptr);
    attached_ = false;
}

void Thread::Detach() {
    if (!attached_) return;
    pthread_detach(*Native(storage_));
    attached_ = false;
}

// pthread_cancel is no substitute: it unwinds C++ frames and aborts the
// process at the first noexcept frame on the way.
bool Thread::Terminate() { return false; }

bool Thread::CanTerminate() { return false; }

}  // namespace os
