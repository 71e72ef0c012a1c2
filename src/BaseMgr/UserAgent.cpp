// StartUA and StopUA: the SIP user agent's outside resources, taken in a fixed
// order and given back in the reverse one.
#include "BaseMgrServiceImpl.h"

#include "IBaseMgrSettings.h"
#include "IMsgPumpService.h"
#include "Trace.h"
#include "UserAgentMessages.h"
#include "UserAgentSteps.h"

namespace {

constexpr int kDone = 0;
constexpr int kAlreadyInState = 1;
constexpr int kFailed = -1;

constexpr unsigned short kWinsockVersion = 0x0101;
constexpr int kDefaultSipBasePort = 5060;
constexpr int kSipPortSearchCount = 500;
constexpr int kFirstMediaBasePort = 10500;
constexpr int kSecondMediaBasePort = 10511;
constexpr int kMediaPortSearchCount = 10;
constexpr int kPairNotFound = -1;
constexpr int kStackMode = 2;
constexpr char kUserAgent[] = "ORBANEX Cavirel v3.1";

// The component loader is looked for in this library's own folder only (the
// OS layer maps the name to the system's file name), never on a search path.
constexpr char kLoaderLibrary[] = "ZorlixServiceEntry.dll";
constexpr char kLoaderEntry[] = "GetZorlixService";
constexpr char kMsgPumpService[] = "ServiceMsgPump";

}  // namespace

int CBaseMgrServiceImpl::StartUA() {
    if (started_ == 1) return kAlreadyInState;
    if (steps_->socketStartup(kWinsockVersion) != 0) return kFailed;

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
        return fail();
    }
    if (steps_->sipxInit(0, 0, sipPort, 0) != 0) return fail();
    stackInitialised = true;
    steps_->sipxSetMode(kStackMode);
    steps_->sipxSetUserAgent(kUserAgent);

    int firstMediaPort = 0;
    if (steps_->findUsablePortPair(kFirstMediaBasePort, kMediaPortSearchCount, firstMediaPort) == kPairNotFound) {
        BASEMGR_TRACE(1, "UA", kFirstMediaPortSearchFailedMessage);
        return fail();
    }
    int secondMediaPort = 0;
    if (steps_->findUsablePortPair(kSecondMediaBasePort, kMediaPortSearchCount, secondMediaPort) == kPairNotFound) {
        BASEMGR_TRACE(1, "UA", kSecondMediaPortSearchFailedMessage);
        return fail();
    }
    steps_->sipxSetMediaPort(secondMediaPort, firstMediaPort);

    // The array's own address places the caller: this library.
    loaderLibrary_ = steps_->loadSiblingLibrary(kLoaderLibrary, kLoaderLibrary);
    if (loaderLibrary_ != nullptr)
        loaderEntry_ = reinterpret_cast<GetZorlixServiceFn>(steps_->findExport(loaderLibrary_, kLoaderEntry));
    if (loaderLibrary_ == nullptr || loaderEntry_ == nullptr) {
        BASEMGR_TRACE(0, "Entry", "Can not get GetZorlixService: make sure ZorlixServiceEntry.dll is exist!");
        return fail();
    }

    msgPump_ = static_cast<IMsgPumpService*>(loaderEntry_(kMsgPumpService, 0));
    if (msgPump_ == nullptr) {
        BASEMGR_TRACE(0, "MsgPumpService", "Can not get IMsgPumpService: make sure MsgPumpService.dll is exist!");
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
