// SPDX-License-Identifier: MIT
// A re-entrant lock, like CriticalSection, whose entry can give up after a
// bound: for an owner that must not wait for ever behind a thread that may be
// blocked while it holds the lock. A waiter sleeps until the holder's last
// leave wakes it or its bound passes; nothing polls.
#ifndef OS_TIMEDCRITICALSECTION_H
#define OS_TIMEDCRITICALSECTION_H

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace os {

class TimedCriticalSection {
public:
    TimedCriticalSection() = default;
    TimedCriticalSection(const TimedCriticalSection&) = delete;
    TimedCriticalSection& operator=(const TimedCriticalSection&) = delete;

    void Enter();
    // Enter, waiting at most milliseconds for another thread's last leave;
    // false, not entered, when it still holds the lock then. The holder
    // itself enters at once.
    bool EnterWithin(std::uint32_t milliseconds);
    void Leave();

private:
    // With mutex_ held: the calling thread enters again, or takes a free lock.
    bool EnterHeld(std::thread::id self);

    std::mutex mutex_;  // guards owner_ and depth_; held only for these steps
    std::condition_variable released_;
    std::thread::id owner_;
    unsigned depth_ = 0;
};

}  // namespace os

#endif
