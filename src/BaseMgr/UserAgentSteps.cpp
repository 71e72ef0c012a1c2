// SPDX-License-Identifier: MIT
#include "UserAgentSteps.h"

#include <mutex>
#include <system_error>

#include "LastFailure.h"
#include "PortFinder.h"
#include "SipStack.h"
#include "os/LibraryFile.h"
#include "os/Sockets.h"

namespace {

// The SIP stack's entries, looked up in the stack's own file (loaded by full
// path from this library's folder, kept local) and never through the
// process's symbol scope: a host with a stack of its own under the same plain
// names, linked in or loaded globally before us, would otherwise receive
// every call. The stack is not linked, so its names never join the host's
// scope either.
struct StackEntries {
    decltype(&sipx_init) init = nullptr;
    decltype(&sipx_set_mode) setMode = nullptr;
    decltype(&sipx_set_user_agent) setUserAgent = nullptr;
    decltype(&sipx_set_media_port) setMediaPort = nullptr;
    decltype(&sipx_quit) quit = nullptr;
};

constexpr char kStackLibrary[] = "stack.dll";

// Guards the entries and what the last load of the stack's library found,
// which names the reason of a failed start.
std::mutex stackLock;
enum class StackLoad { kNotTried, kLoaded, kNotLoaded, kNoEntry };
StackLoad stackLoad = StackLoad::kNotTried;
const char* stackMissingEntry = nullptr;  // with kNoEntry

template <typename Entry>
void Find(os::ModuleHandle stack, const char* name, Entry& entry) {
    entry = reinterpret_cast<Entry>(os::FindExport(stack, name));
    if (entry == nullptr && stackMissingEntry == nullptr) stackMissingEntry = name;
}

// Loaded on the first call that finds it, and kept for the life of the
// process: the stack pins itself when it first starts. A load that failed
// (no memory, no file) is tried again by the next call.
const StackEntries& Stack() {
    static StackEntries entries;
    try {
        std::lock_guard<std::mutex> hold(stackLock);
        if (entries.init != nullptr) return entries;
        const os::ModuleHandle stack = os::LoadSiblingLibrary(kStackLibrary, kStackLibrary);
        stackLoad = StackLoad::kNotLoaded;
        stackMissingEntry = nullptr;
        if (stack == nullptr) return entries;
        stackLoad = StackLoad::kNoEntry;
        StackEntries found;
        Find(stack, "sipx_init", found.init);
        Find(stack, "sipx_set_mode", found.setMode);
        Find(stack, "sipx_set_user_agent", found.setUserAgent);
        Find(stack, "sipx_set_media_port", found.setMediaPort);
        Find(stack, "sipx_quit", found.quit);
        if (found.init == nullptr || found.setMode == nullptr || found.setUserAgent == nullptr ||
            found.setMediaPort == nullptr || found.quit == nullptr) {
            os::FreeLibraryHandle(stack);
            return entries;
        }
        entries = found;
        stackLoad = StackLoad::kLoaded;
    } catch (const std::system_error&) {
        // The lock could not be had: as if the stack were missing.
    }
    return entries;
}

// A missing stack fails the initialisation; the other calls then never come.
int StackInit(int reserved1, int reserved2, int sipPort, int reserved4) {
    return Stack().init != nullptr ? Stack().init(reserved1, reserved2, sipPort, reserved4) : -1;
}
void StackSetMode(int mode) {
    if (Stack().setMode != nullptr) Stack().setMode(mode);
}
void StackSetUserAgent(const char* userAgent) {
    if (Stack().setUserAgent != nullptr) Stack().setUserAgent(userAgent);
}
void StackSetMediaPort(int firstPort, int secondPort) {
    if (Stack().setMediaPort != nullptr) Stack().setMediaPort(firstPort, secondPort);
}
void StackQuit() {
    if (Stack().quit != nullptr) Stack().quit();
}

bool StackLibraryProblem(FailureText& text) {
    StackLoad found = StackLoad::kNotTried;
    const char* missingEntry = nullptr;
    try {
        std::lock_guard<std::mutex> hold(stackLock);
        found = stackLoad;
        missingEntry = stackMissingEntry;
    } catch (const std::system_error&) {
        return false;  // the lock could not be had: the plain reason
    }
    if (found == StackLoad::kLoaded || found == StackLoad::kNotTried) return false;
    text.Add("the SIP stack's library ");
    bool missing = false;
    try {
        const std::string path = os::ModuleFolderOf(kStackLibrary) + os::PlatformLibraryName(kStackLibrary);
        text.AddEscaped(path.c_str());
        missing = os::LibraryFileIsMissing(path);
    } catch (...) {
        text.Add(kStackLibrary);  // no memory for the path
    }
    if (found == StackLoad::kNoEntry) {
        text.Add(" has no entry ").Add(missingEntry != nullptr ? missingEntry : "of the stack");
    } else if (missing) {
        text.Add(" is missing");
    } else {
        text.Add(" is there but could not be loaded: not a library for this system, or one it needs is missing");
    }
    return true;
}

}  // namespace

const UserAgentSteps& RealUserAgentSteps() {
    static const UserAgentSteps real = {
        &os::SocketStartup,      &os::SocketCleanup, &findUsablePort,       &findUsablePortPair, &StackInit,
        &StackSetMode,           &StackSetUserAgent, &StackSetMediaPort,    &StackQuit,          &StackLibraryProblem,
        &os::LoadSiblingLibrary, &os::FindExport,    &os::FreeLibraryHandle};
    return real;
}
