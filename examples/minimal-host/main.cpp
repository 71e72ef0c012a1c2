// SPDX-License-Identifier: MIT
// minimal-host: loads the BaseMgrService component shipped beside it (or the
// one named) and takes it through the typical run (settings, user agent, a
// timer, releases), checking every result. Usage: minimal-host [COMPONENT-PATH]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "ComponentLoader.h"
#include "IBaseMgrService.h"
#include "IBaseMgrSettings.h"
#include "ITimerCallback.h"
#include "ITimerService.h"
#include "MessageCatalog.h"

namespace {

// Called on the component's timer thread, with its locks held: keep it short.
class Ticker : public ITimerCallback {
public:
    int OnTimer(int total, int id) override {
        lastTotal = total;
        lastId = id;
        ++calls;
        return 0;
    }
    std::atomic<int> calls{0};
    std::atomic<int> lastTotal{0};
    std::atomic<int> lastId{0};
};

bool Check(bool good, const char* what) {
    std::printf("%s: %s\n", good ? "ok" : "FAILED", what);
    return good;
}

// The component's reason for the last failure, e.g. "no free SIP port from
// 5070 to 5569 (UDP and TCP)".
void PrintLastFailure(IBaseMgrService* service) {
    char reason[512];
    const int code = service->GetLastFailure(reason, sizeof reason);
    std::printf("  reason %d: %s\n", code, reason);
}

// The component serves this host when its major version is the headers' and
// its minor version at least theirs.
bool VersionServes(const char* loaded) {
    int major = 0, minor = 0, patch = 0;
    return std::sscanf(loaded, "%d.%d.%d", &major, &minor, &patch) == 3 && major == BASEMGR_VERSION_MAJOR &&
           minor >= BASEMGR_VERSION_MINOR;
}

bool TypicalRun(IBaseMgrService* service) {
    bool good = true;
    const char* version = service->GetVersion();
    std::printf("component %s, built against %s\n", version, BASEMGR_VERSION);
    if (!Check(VersionServes(version), "GetVersion: a version this host can use")) return false;
    IBaseMgrSettings* settings = service->GetSettings();
    if (!Check(settings != nullptr, "GetSettings")) return false;
    const char* file = "minimal-host.ini";
    good &= Check(settings->SetSIPLocalPort(5070) == 0, "SetSIPLocalPort(5070)");
    good &= Check(settings->SetSIPLocalPort(0) == -1, "SetSIPLocalPort(0) refused");
    good &= Check(service->GetLastFailure(nullptr, 0) == kBaseMgrSettingRefused, "GetLastFailure names the refusal");
    good &= Check(settings->SaveSettings(file) == 0, "SaveSettings");
    good &= Check(settings->SetSIPLocalPort(5080) == 0, "SetSIPLocalPort(5080)");
    good &=
        Check(settings->LoadSettings(file) == 0 && settings->GetSIPLocalPort() == 5070, "LoadSettings gives back 5070");

    // -1 when no port is free from 5070 on: a host says so and goes on.
    const int started = service->StartUA();
    good &= Check(started == 0 || started == -1, "StartUA");
    if (started == 0) {
        // The port to advertise: 5070 or, when that was taken, a later one.
        const int port = service->GetUAPort();
        good &= Check(port >= 5070, "GetUAPort");
        std::printf("user agent on SIP port %d\n", port);
        good &= Check(service->StopUA() == 0, "StopUA");
        good &= Check(service->GetUAPort() == 0, "GetUAPort after StopUA");
    }
    // The catalog's text for a failed start, as a host would show it.
    if (started == -1) {
        std::printf("user agent not started: %s\n", EnglishMessages[81].summary);
        PrintLastFailure(service);
    }

    Ticker ticker;
    ITimerService* timers = service->GetTimerService();
    if (!Check(timers != nullptr, "GetTimerService")) return false;
    good &= Check(timers->SetCallback(&ticker) == 0, "SetCallback");
    const int id = timers->AddTimer(0, 100);
    good &= Check(id > 0, "AddTimer(0, 100)");
    good &= Check(timers->StartTimer(id) == 0, "StartTimer");
    // Reports come on the timer thread's 100 ms passes.
    for (int waited = 0; ticker.calls < 3 && waited < 100; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    good &= Check(ticker.calls >= 3 && ticker.lastId == id && ticker.lastTotal > 0, "OnTimer reports");
    good &= Check(timers->StopTimer(id) == 0, "StopTimer");
    good &= Check(timers->RemoveTimer(id) == 0, "RemoveTimer");
    good &= Check(timers->ClearCallback() == 0, "ClearCallback");
    good &= Check(service->ReleaseTimerService() == 0, "ReleaseTimerService");
    std::remove(file);
    return good;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const std::string path = argc > 1 ? argv[1] : ComponentBesideProgram(error);
    GetBaseMgrServiceFn get = path.empty() ? nullptr : LoadComponent(path, error);
    if (get == nullptr) {
        std::fprintf(stderr, "minimal-host: cannot load %s: %s\n", path.c_str(), error.c_str());
        return 2;
    }
    IBaseMgrService* service = get();  // one reference; null: out of memory
    if (!Check(service != nullptr, "GetBaseMgrService")) return 1;
    const bool good = TypicalRun(service);
    service->Release();  // the last reference destroys it
    UnloadComponent();
    std::printf("minimal-host: %s\n", good ? "every step as expected" : "a step failed");
    return good ? 0 : 1;
}
