// SPDX-License-Identifier: MIT
// StartUA and StopUA: the SIP user agent's outside resources, taken in a fixed
// order and given back in the reverse one.
#include "BaseMgrServiceImpl.h"

#include <string>

#include "IBaseMgrSettings.h"
#include "IMsgPumpService.h"
#include "LastFailure.h"
#include "Trace.h"
#include "UserAgentMessages.h"
#include "UserAgentPorts.h"
#include "UserAgentSteps.h"
#include "os/LibraryFile.h"

namespace {

constexpr int kDone = 0;
constexpr int kAlreadyInState = 1;
constexpr int kFailed = -1;

constexpr unsigned short kWinsockVersion = 0x0101;
constexpr int kStackMode = 2;
constexpr char kUserAgent[] = "ORBANEX Cavirel v3.1";

// The component loader is looked for in this library's own folder only (the
// OS layer maps the name to the system's file name), never on a search path.
constexpr char kLoaderLibrary[] = "ZorlixServiceEntry.dll";
constexpr char kLoaderEntry[] = "GetZorlixService";
constexpr char kMsgPumpService[] = "ServiceMsgPump";
// The library the loader takes that service from, in its own folder.
constexpr char kMsgPumpLibrary[] = "MsgPumpService.dll";

constexpr int kLowestPort = 1;
constexpr int kHighestPort = 65535;

int Clamped(long long port) {
    return static_cast<int>(port < kLowestPort ? kLowestPort : port > kHighestPort ? kHighestPort : port);
}

// The lowest and highest port a search from base tries, as the port finders
// keep it within 1..65535; width is how many ports a candidate holds. False
// when the search has no port in that range at all.
bool SearchedRange(int base, int count, int step, int width, int& lowest, int& highest) {
    const long long last = static_cast<long long>(base) + static_cast<long long>(count - 1) * step + width - 1;
    if (last < kLowestPort || base > kHighestPort) return false;
    lowest = Clamped(base);
    highest = Clamped(last);
    return true;
}

void RecordSipPortSearch(int base) {
    FailureText text;
    int lowest = 0;
    int highest = 0;
    if (SearchedRange(base, kSipPortSearchCount, 1, 1, lowest, highest)) {
        text.Add("no free SIP port from ").Add(lowest).Add(" to ").Add(highest).Add(" (UDP and TCP)");
    } else {
        text.Add("no SIP port to try: SIPLocalPort ").Add(base).Add(" leaves no port of 1 to 65535 in the search");
    }
    RecordFailure(kBaseMgrNoSipPort, text);
}

void RecordMediaPortSearch(int base) {
    FailureText text;
    int lowest = 0;
    int highest = 0;
    SearchedRange(base, kMediaPortSearchCount, 2, 2, lowest, highest);  // fixed bases, always in range
    text.Add("no free media port pair from ")
        .Add(lowest)
        .Add(" to ")
        .Add(highest)
        .Add(" (p and p+1 free for UDP, for p = ")
        .Add(base)
        .Add(", ")
        .Add(base + 2)
        .Add(", ... ")
        .Add(base + 2 * (kMediaPortSearchCount - 1))
        .Add(")");
    RecordFailure(kBaseMgrNoMediaPorts, text);
}

// Names the file the loader was looked for as, in this library's folder.
void RecordLoaderMissing(bool loaded) {
    FailureText text;
    text.Add("component loader ");
    try {
        const std::string folder = os::ModuleFolderOf(kLoaderLibrary);
        text.AddEscaped((folder + os::PlatformLibraryName(kLoaderLibrary)).c_str());
    } catch (...) {
        text.Add(kLoaderLibrary);  // no memory for the path
    }
    text.Add(loaded ? " has no entry " : " could not be loaded");
    if (loaded) text.Add(kLoaderEntry);
    RecordFailure(kBaseMgrNoLoader, text);
}

// Names the loader that gave no pump and the pump's library, which it loads
// from its own folder (this library's).
void RecordNoMessagePump() {
    FailureText text;
    text.Add("the component loader ");
    try {
        const std::string folder = os::ModuleFolderOf(kLoaderLibrary);
        const std::string pump = folder + os::PlatformLibraryName(kMsgPumpLibrary);
        text.AddEscaped((folder + os::PlatformLibraryName(kLoaderLibrary)).c_str())
            .Add(" gave no ")
            .Add(kMsgPumpService)
            .Add(" service: its library ")
            .AddEscaped(pump.c_str());
        text.Add(os::LibraryFileIsMissing(pump) ? " is missing" : " is there but did not load or gave no service");
    } catch (...) {
        text.Add(kLoaderLibrary).Add(" gave no ").Add(kMsgPumpService).Add(" service");  // no memory for the paths
    }
    RecordFailure(kBaseMgrNoMessagePump, text);
}

}  // namespace

int CBaseMgrServiceImpl::StartUA() {
    if (started_ == 1) return kAlreadyInState;
    const int startupError = steps_->socketStartup(kWinsockVersion);
    if (startupError != 0) {
        FailureText text;
        RecordFailure(kBaseMgrSocketStartupFailed,
                      text.Add("socket start-up (Winsock 1.1) failed with error ").Add(startupError));
        return kFailed;
    }

    // A start that fails gives back, newest first, exactly what it took, so
    // that nothing stays bound or running and a later start can succeed.
    bool stackInitialised = false;
    auto fail = [this, &stackInitialised]() {
        if (loaderLibrary_ != nullptr) steps_->freeLibraryHandle(loaderLibrary_);
        loaderLibrary_ = nullptr;
        loaderEntry_ = nullptr;
        if (stackInitialised) steps_->sipxQuit();
        steps_->socketCleanup();
        return kFailed;
    };

    const int sipBasePort = settings_ != nullptr ? settings_->GetSIPLocalPort() : kDefaultSipBasePort;
    int sipPort = 0;
    if (steps_->findUsablePort(sipBasePort, kSipPortSearchCount, sipPort) != 0) {
        BASEMGR_TRACE(1, "UA", kSipPortSearchFailedMessage);
        RecordSipPortSearch(sipBasePort);
        return fail();
    }
    const int stackResult = steps_->sipxInit(0, 0, sipPort, 0);
    if (stackResult != 0) {
        FailureText text;
        if (!steps_->sipStackLibraryProblem(text)) {
            text.Add("the SIP stack did not start on port ")
                .Add(sipPort)
                .Add(" (sipx_init gave ")
                .Add(stackResult)
                .Add(")");
        }
        RecordFailure(kBaseMgrSipStackFailed, text);
        return fail();
    }
    stackInitialised = true;
    steps_->sipxSetMode(kStackMode);
    steps_->sipxSetUserAgent(kUserAgent);

    int firstMediaPort = 0;
    if (steps_->findUsablePortPair(kFirstMediaBasePort, kMediaPortSearchCount, firstMediaPort) == kPairNotFound) {
        BASEMGR_TRACE(1, "UA", kFirstMediaPortSearchFailedMessage);
        RecordMediaPortSearch(kFirstMediaBasePort);
        return fail();
    }
    int secondMediaPort = 0;
    if (steps_->findUsablePortPair(kSecondMediaBasePort, kMediaPortSearchCount, secondMediaPort) == kPairNotFound) {
        BASEMGR_TRACE(1, "UA", kSecondMediaPortSearchFailedMessage);
        RecordMediaPortSearch(kSecondMediaBasePort);
        return fail();
    }
    steps_->sipxSetMediaPort(secondMediaPort, firstMediaPort);

    // The array's own address places the caller: this library.
    loaderLibrary_ = steps_->loadSiblingLibrary(kLoaderLibrary, kLoaderLibrary);
    if (loaderLibrary_ != nullptr)
        loaderEntry_ = reinterpret_cast<GetZorlixServiceFn>(steps_->findExport(loaderLibrary_, kLoaderEntry));
    if (loaderLibrary_ == nullptr || loaderEntry_ == nullptr) {
        BASEMGR_TRACE(0, "Entry", "Can not get GetZorlixService: make sure ZorlixServiceEntry.dll is exist!");
        RecordLoaderMissing(loaderLibrary_ != nullptr);
        return fail();
    }

    msgPump_ = static_cast<IMsgPumpService*>(loaderEntry_(kMsgPumpService, 0));
    if (msgPump_ == nullptr) {
        BASEMGR_TRACE(0, "MsgPumpService", "Can not get IMsgPumpService: make sure MsgPumpService.dll is exist!");
        RecordNoMessagePump();
        return fail();
    }
    msgPump_->StartPump();
    uaPort_ = sipPort;
    started_ = 1;
    return kDone;
}

int CBaseMgrServiceImpl::StopUA() {
    if (started_ == 0) return kAlreadyInState;
    started_ = 0;
    uaPort_ = 0;
    if (msgPump_ != nullptr) {
        msgPump_->StopPump();
        msgPump_->Release();
        msgPump_ = nullptr;
    }
    if (loaderLibrary_ != nullptr) {
        steps_->freeLibraryHandle(loaderLibrary_);
        loaderLibrary_ = nullptr;
        loaderEntry_ = nullptr;
    }
    steps_->sipxQuit();
    steps_->socketCleanup();
    return kDone;
}

int CBaseMgrServiceImpl::GetUAPort() { return uaPort_; }
