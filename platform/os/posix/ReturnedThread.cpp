#include "os/ReturnedThread.h"

namespace os {

// Nothing that unloading holds keeps a POSIX thread from ending.
void JoinReturnedThread(std::thread& thread, const void* /*addressInModule*/) { thread.join(); }

}  // namespace os
