// SPDX-License-Identifier: MIT
// The thread library's mutex: recursive and ready for use once constructed.
#ifndef ZORLIXTHREAD_JMUTEX_H
#define ZORLIXTHREAD_JMUTEX_H

#include "ThreadExport.h"
#include "os/CriticalSection.h"

OS_OWN_NAMES_BEGIN

class ZORLIXTHREAD_API JMutex {
public:
    JMutex();
    ~JMutex();
    JMutex(const JMutex&) = delete;
    JMutex& operator=(const JMutex&) = delete;

    // 0 on success. A thread that holds the mutex may lock it again; it is
    // released after as many Unlocks as Locks.
    int Lock();
    int Unlock();
    bool IsInitialized() const { return initialized; }

    // True from construction on: nothing else prepares the mutex.
    bool initialized;

private:
    os::CriticalSection section_;
};

OS_OWN_NAMES_END

#endif
