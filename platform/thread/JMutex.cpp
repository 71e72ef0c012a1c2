// SPDX-License-Identifier: MIT
#include "JMutex.h"

JMutex::JMutex() : initialized(true) {}

JMutex::~JMutex() { initialized = false; }

int JMutex::Lock() {
    section_.Enter();
    // Reached only once Enter has returned, so 0 means the caller holds section_.
    return 0;
}

int JMutex::Unlock() {
    section_.Leave();
    return 0;
}
