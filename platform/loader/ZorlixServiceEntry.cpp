// SPDX-License-Identifier: MIT
#include "ZorlixServiceEntry.h"

#include <cstring>
#include <mutex>

#include "IMsgPumpService.h"
#include "os/Module.h"
#include "os/ModulePin.h"

namespace {

constexpr char kMsgPumpName[] = "ServiceMsgPump";
constexpr char kMsgPumpLibrary[] = "MsgPumpService.dll";
constexpr char kMsgPumpFactory[] = "CreateMsgPumpService";

// Guards msgPumpLibrary.
std::mutex libraryMutex;
// Loaded on first demand and kept for the life of the process: freeing it at
// this library's unload would be a FreeLibrary inside DllMain on Windows.
os::ModuleHandle msgPumpLibrary = nullptr;

CreateMsgPumpServiceFn MsgPumpFactory() {
    std::lock_guard<std::mutex> lock(libraryMutex);
    if (msgPumpLibrary == nullptr) {
        // The array's own address places this library. Never an export's: on
        // ELF that resolves through the process's scope, where a host's own
        // library of the same name would come first and lend us its folder.
        msgPumpLibrary = os::LoadSiblingLibrary(kMsgPumpLibrary, kMsgPumpLibrary);
        // This library stays loaded with the one it hands out services from.
        // A host frees it at every stop of its user agent, and loading and
        // unloading it again each time was most of the cost of a start and stop.
        if (msgPumpLibrary != nullptr) os::PinThisModule();
    }
    if (msgPumpLibrary == nullptr) return nullptr;
    return reinterpret_cast<CreateMsgPumpServiceFn>(os::FindExport(msgPumpLibrary, kMsgPumpFactory));
}

}  // namespace

void* GetZorlixService(const char* name, int /*reserved*/) {
    if (name == nullptr || std::strcmp(name, kMsgPumpName) != 0) return nullptr;
    try {
        CreateMsgPumpServiceFn create = MsgPumpFactory();
        return create != nullptr ? create() : nullptr;
    } catch (...) {
        return nullptr;  // the lock could not be taken
    }
}
