// SPDX-License-Identifier: MIT
// One pointer per thread, for a library that may be unloaded while threads
// that used it live on (the system's thread-local storage: a POSIX key, a
// Windows fiber-local slot).
//
// Create makes the slot; a thread that ends while the slot exists hands its
// pointer (when not null) to the routine given to Create, on that thread.
// Free gives the slot back: from then on no routine is called for any thread,
// so that no thread that outlives an unload, or ends after it, runs the
// library's code. On Windows, Free may call the routine for the pointers of
// threads still alive, on the freeing thread; the routine must allow for
// that. Unlike thread_local, which registers a destructor of the library with
// the runtime for each thread (or, with mingw-w64's emulated TLS, keeps one
// in the DLL), nothing of the library is left behind after Free.
//
// Get and Set on any thread, for that thread's own pointer; Create and Free
// while no other thread uses the slot.
#ifndef OS_THREADSLOT_H
#define OS_THREADSLOT_H

// The routine's calling convention is the system's own for such callbacks.
#if defined(_WIN32)
#define OS_THREAD_SLOT_CALL __stdcall
#else
#define OS_THREAD_SLOT_CALL
#endif

namespace os {

class ThreadSlot {
public:
    using ThreadEnded = void(OS_THREAD_SLOT_CALL*)(void* pointer);

    ThreadSlot() = default;
    ThreadSlot(const ThreadSlot&) = delete;
    ThreadSlot& operator=(const ThreadSlot&) = delete;

    // False when the system has no slot left (then Get gives null and Set
    // fails on every thread).
    bool Create(ThreadEnded ended) noexcept;
    void Free() noexcept;
    bool Exists() const noexcept { return exists_; }

    // This thread's pointer; null until it sets one.
    void* Get() const noexcept;
    // False when the slot is missing or the system has no memory for it.
    bool Set(void* pointer) noexcept;

private:
    unsigned long index_ = 0;  // pthread_key_t or the FLS index; checked in each .cpp
    bool exists_ = false;
};

}  // namespace os

#endif
