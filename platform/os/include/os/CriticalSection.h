// SPDX-License-Identifier: MIT
// A re-entrant lock: the thread that holds it may enter it again and must leave
// it as often as it entered.
#ifndef OS_CRITICALSECTION_H
#define OS_CRITICALSECTION_H

namespace os {

class CriticalSection {
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter();
    // Enters when no other thread holds it; false otherwise, without waiting.
    bool TryEnter();
    void Leave();

private:
    // Large enough for pthread_mutex_t and CRITICAL_SECTION; checked in the .cpp.
    alignas(8) unsigned char storage_[64];
};

// Enters for the life of the guard.
class CriticalSectionGuard {
public:
    explicit CriticalSectionGuard(CriticalSection& section) : section_(section) { section_.Enter(); }
    ~CriticalSectionGuard() { section_.Leave(); }
    CriticalSectionGuard(const CriticalSectionGuard&) = delete;
    CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

private:
    CriticalSection& section_;
};

}  // namespace os

#endif
