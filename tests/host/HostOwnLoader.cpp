// SPDX-License-Identifier: MIT
// A host's own copy of the component loader (libZorlixServiceEntry.so,
// ZorlixServiceEntry.dll) that also carries the message pump's factory, in a
// folder of its own beside decoys of the pump's and the stack's libraries.
// Every entry counts its calls. With HOST_LOADER_MARKS naming a folder (a
// child process, whose counts no test can read), the library leaves a mark
// there when it is loaded and when an entry is called.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "HostExport.h"

namespace {

int calls = 0;

void Mark(const char* name) {
    const char* folder = std::getenv("HOST_LOADER_MARKS");
    if (folder == nullptr) return;
    if (std::FILE* mark = std::fopen((std::string(folder) + "/" + name).c_str(), "w")) std::fclose(mark);
}

struct MarkWhenLoaded {
    MarkWhenLoaded() { Mark("host-loader-loaded"); }
};
const MarkWhenLoaded markWhenLoaded;

void Called() {
    ++calls;
    Mark("host-loader-called");
}

}  // namespace

HOST_C_API void* GetZorlixService(const char*, int) {
    Called();
    return nullptr;
}
HOST_C_API void* CreateMsgPumpService() {
    Called();
    return nullptr;
}

// The host's view of its own library, not counted.
HOST_C_API int host_loader_calls() { return calls; }
