// SPDX-License-Identifier: MIT
#include "os/Thread.h"

#include <windows.h>

#include <new>

namespace os {

namespace {

struct Native {
    HANDLE handle;
    DWORD id;
};
static_assert(sizeof(Native) <= 16, "storage too small for a thread handle and id");

Native* AsNative(unsigned char* storage) { return std::launder(reinterpret_cast<Native*>(storage)); }
const Native* AsNative(const unsigned char* storage) { return std::launder(reinterpret_cast<const Native*>(storage)); }

struct StartRequest {
    Thread::Routine routine;
    void* argument;
};

// The request is copied to this stack and freed before the routine runs, so a routine that never
// returns does not keep it allocated.
DWORD WINAPI RunStartRequest(LPVOID parameter) {
    const StartRequest request = *static_cast<StartRequest*>(parameter);
    delete static_cast<StartRequest*>(parameter);
    request.routine(request.argument);
    return 0;
}

}  // namespace

Thread::Thread() : storage_{}, attached_(false) { new (storage_) Native{nullptr, 0}; }

Thread::~Thread() {
    if (attached_) Detach();
}

bool Thread::Start(Routine routine, void* argument) {
    if (attached_) return false;
    StartRequest* request = new (std::nothrow) StartRequest{routine, argument};
    if (request == nullptr) return false;
    Native* native = AsNative(storage_);
    native->handle = CreateThread(nullptr, 0, &RunStartRequest, request, 0, &native->id);
    // No thread exists to free the request, so it is still owned here.
    if (native->handle == nullptr) {
        delete request;
        return false;
    }
    attached_ = true;
    return true;
}

// The id stays in storage after the handle is closed, and Windows reuses ids, so attached_ is
// tested first.
bool Thread::IsCurrent() const { return attached_ && AsNative(storage_)->id == GetCurrentThreadId(); }

void Thread::Join() {
    if (!attached_) return;
    Native* native = AsNative(storage_);
    WaitForSingleObject(native->handle, INFINITE);
    CloseHandle(native->handle);
    native->handle = nullptr;
    attached_ = false;
}

void Thread::Detach() {
    if (!attached_) return;
    Native* native = AsNative(storage_);
    CloseHandle(native->handle);
    native->handle = nullptr;
    attached_ = false;
}

// The thread gets no chance to unwind or release its locks. If the call fails, the object stays
// attached.
bool Thread::Terminate() {
    if (!attached_) return false;
    Native* native = AsNative(storage_);
    if (TerminateThread(native->handle, 1) == 0) return false;
    CloseHandle(native->handle);
    native->handle = nullptr;
    attached_ = false;
    return true;
}

bool Thread::CanTerminate() { return true; }

}  // namespace os
