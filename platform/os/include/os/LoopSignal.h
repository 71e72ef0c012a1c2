// SPDX-License-Identifier: MIT
// Between a thread and its owner: the thread says when it enters its loop and
// when it leaves it, so that the owner's stop can wait for the thread to be
// out of the owner's object without polling and without waiting for the
// thread's end.
//
// Why not wait for the end: on Windows a stop may run inside DllMain, under
// the loader lock, and a thread that ends needs that lock (its
// DLL_THREAD_DETACH), so joining it there deadlocks. A thread that has not
// begun needs the lock too (its DLL_THREAD_ATTACH), so the stop never waits
// for a thread that has not entered: it closes the loop to it instead, and
// the thread, once it runs, finds it closed and returns without touching its
// owner's object. The start therefore need not wait for the thread either.
//
// The owner and the thread each hold a std::shared_ptr to the signal, so it
// outlives whichever lets go last: the owner may destroy its own object as
// soon as Close returns, while the thread is still inside Leave. Every call
// may come from any thread.
//
// A thread whose stop may have to end it by force (the timer thread, under
// the loader lock) also takes its stop request from here, and can be asked
// to park where its loop ends: to wait there, holding no lock, to be ended.
#ifndef OS_LOOPSIGNAL_H
#define OS_LOOPSIGNAL_H

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace os {

class LoopSignal {
public:
    LoopSignal() = default;
    LoopSignal(const LoopSignal&) = delete;
    LoopSignal& operator=(const LoopSignal&) = delete;

    // The thread's first step. False when the owner has closed the loop
    // already: the thread must then return at once, its owner's object
    // untouched.
    bool Enter();
    // The thread's last touch of its owner's object. When the owner has asked
    // it to park, it does not return: it waits here, in a bare system sleep
    // holding no lock, until it is ended.
    void Leave();

    // The owner's: asks the thread to leave its loop at its next look.
    void RequestStop();
    // RequestStop, and the thread parks in Leave instead of returning.
    void RequestPark();
    // The thread's, between its passes.
    bool StopRequested();

    // The owner's, after asking its thread to stop: returns at once when the
    // thread has not entered (it then never will), otherwise once it has left.
    void Close();
    // Close for at most milliseconds; false when the thread is still inside
    // its loop then (the loop stays closed to a thread not yet entered).
    bool Close(std::uint32_t milliseconds);

private:
    bool Outside() const { return !entered_ || hasLeft_; }

    std::mutex mutex_;  // guards the flags; no other lock is taken while it is held
    std::condition_variable left_;
    bool entered_ = false;
    bool hasLeft_ = false;
    bool closed_ = false;
    bool stopRequested_ = false;
    bool parkRequested_ = false;
};

}  // namespace os

#endif
