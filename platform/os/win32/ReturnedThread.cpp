#include "os/ReturnedThread.h"

#include <pthread.h>
#include <windows.h>

#include "os/ModulePin.h"

namespace os {

namespace {
// Far longer than a thread whose body has returned needs to end, unless it
// waits for the loader lock.
constexpr DWORD kEndingMs = 100;
}  // namespace

void JoinReturnedThread(std::thread& thread, const void* addressInModule) {
    HANDLE handle = static_cast<HANDLE>(pthread_gethandle(thread.native_handle()));
    if (handle == nullptr || WaitForSingleObject(handle, kEndingMs) == WAIT_OBJECT_0) {
        thread.join();
        return;
    }
    PinModuleOf(addressInModule);
    thread.detach();
}

}  // namespace os
