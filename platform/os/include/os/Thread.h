// SPDX-License-Identifier: MIT
// A thread of the operating system, running a plain routine.
//
// One owner drives a Thread object; only IsCurrent may be asked from the
// started thread itself.
#ifndef OS_THREAD_H
#define OS_THREAD_H

namespace os {

class Thread {
public:
    using Routine = void (*)(void* argument);

    Thread();
    // A thread still attached is detached, never waited for.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Runs routine(argument) on a new thread. False when no thread was started,
    // or one is still attached to this object.
    bool Start(Routine routine, void* argument);

    // True from Start until Join, Detach or Terminate, even after the routine
    // has returned.
    bool IsAttached() const { return attached_; }

    // True when asked on the attached thread itself.
    bool IsCurrent() const;

    // Waits until the attached thread has ended, then lets it go. Never on
    // the thread itself.
    void Join();

    // Lets the attached thread go without waiting: it runs on, and what the
    // system keeps for it is freed when it ends.
    void Detach();

    // Ends the attached thread where it stands and lets it go. Only Windows
    // can (TerminateThread; locks it holds stay held). Elsewhere nothing
    // happens, the thread stays attached, and the result is false.
    bool Terminate();

    // Whether Terminate can end a thread on this system.
    static bool CanTerminate();

private:
    // Large enough for pthread_t, or a HANDLE with its thread id; checked in
    // each .cpp.
    alignas(8) unsigned char storage_[16];
    bool attached_;
};

}  // namespace os

#endif
