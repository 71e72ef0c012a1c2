// SPDX-License-Identifier: MIT
// The thread library's thread: a derived class supplies ThreadBody, which
// Start runs on a new thread.
//
// The owner calls Start, IsRunning, Kill and the destructor from one thread at
// a time; the body calls ThreadStarted.
#ifndef ZORLIXTHREAD_JTHREAD_H
#define ZORLIXTHREAD_JTHREAD_H

#include <cstdint>

#include "ThreadExport.h"
#include "os/Thread.h"

OS_OWN_NAMES_BEGIN

class ZORLIXTHREAD_API JThread {
public:
    JThread();
    // Never waits for a body that still runs (it may be the caller, or stuck):
    // that thread is let go as by Kill on POSIX. A thread whose body has
    // returned is reaped.
    virtual ~JThread();
    JThread(const JThread&) = delete;
    JThread& operator=(const JThread&) = delete;

    // Runs ThreadBody on a new thread and returns once the body has called
    // ThreadStarted or returned. 0 started; -1 already running; -2 no thread
    // could be started.
    int Start();

    // True from a successful Start until ThreadBody has returned or Kill.
    bool IsRunning();

    // Waits up to milliseconds for ThreadBody to return; true once it has, or
    // when no thread runs. Never from the running thread itself.
    bool WaitForEnd(std::uint32_t milliseconds);

    // True when asked from inside ThreadBody, on the running thread.
    bool IsCurrentThread();

    // Ends the running thread at once. Windows terminates it where it stands.
    // POSIX has no safe way to do that, so the thread is let go: it runs on
    // until its body returns by itself, and the library's code stays loaded
    // for it. Either way IsRunning is false afterwards and the object may be
    // destroyed. Never waits: a thread whose body has already returned is
    // let go as well. 0 when a thread was running, -1 otherwise.
    int Kill();

protected:
    // Tells Start that the body has begun; the body's first call. Until then
    // the waiting Start keeps this object alive. After it, a body that may be
    // killed or may destroy its own object must not touch the object again:
    // it keeps what it needs alive itself.
    void ThreadStarted();

    // Runs on the new thread; the result is the thread's result.
    virtual int ThreadBody() = 0;

private:
    struct Control;
    static void Run(void* control);
    void LetGo();

    // Shared with the running thread, which may outlive this object.
    Control* control_;
    os::Thread thread_;
};

OS_OWN_NAMES_END

#endif
