// The end of a std::thread whose body has already returned (its owner knows
// from a flag the body sets as its last step).
//
// Joining is right everywhere but in one place: on Windows, under the loader
// lock (a stop reached from a library's unload, inside DllMain), an ending
// thread waits for that same lock, so the join would never return.
#ifndef OS_RETURNEDTHREAD_H
#define OS_RETURNEDTHREAD_H

#include <thread>

namespace os {

// Joins thread when it ends within a moment. Otherwise (Windows only: the
// thread is held at its exit) lets it go, and keeps the module that contains
// addressInModule loaded for the few instructions the thread still runs in it.
void JoinReturnedThread(std::thread& thread, const void* addressInModule);

}  // namespace os

#endif
