// SPDX-License-Identifier: MIT
// minimal-host: loads the BaseMgrService component shipped beside it (or the
// one named) and takes it through the typical run (settings, user agent, a
// timer, releases), checking every result.
//
// Usage: minimal-host [--settings FILE] [--sip-port PORT] [COMPONENT-PATH]
//   --settings FILE  the settings file, saved and loaded again (made a full
//                    path from the working folder when relative; default:
//                    minimal-host.ini in the working folder, removed at the
//                    end; a file named here is kept)
//   --sip-port PORT  the SIP local port to set, 1 to 65535 (default 5070)
//   COMPONENT-PATH   the component (default: the one beside this program)
// Exit status: 0 every step as expected, 1 a step failed, 2 the component
// could not be loaded, 3 a bad command line.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// The component's reason for this thread's last failure, e.g. "no free SIP
// port from 5070 to 5569 (UDP and TCP)".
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

struct Options {
    std::string settingsFile = "minimal-host.ini";
    bool namedSettingsFile = false;
    int sipPort = 5070;
    std::string component;
};

bool ParseCommandLine(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--settings" && i + 1 < argc) {
            options.settingsFile = argv[++i];
            options.namedSettingsFile = true;
        } else if (argument == "--sip-port" && i + 1 < argc) {
            char* end = nullptr;
            const long port = std::strtol(argv[++i], &end, 10);
            if (*argv[i] == '\0' || *end != '\0' || port < 1 || port > 65535) return false;
            options.sipPort = static_cast<int>(port);
        } else if (argument.rfind("--", 0) != 0 && options.component.empty()) {
            options.component = argument;
        } else {
            return false;
        }
    }
    return true;
}

bool TypicalRun(IBaseMgrService* service, const std::string& file, int port, bool keepFile) {
    bool good = true;
    const char* version = service->GetVersion();
    std::printf("component %s, built against %s\n", version, BASEMGR_VERSION);
    if (!Check(VersionServes(version), "GetVersion: a version this host can use")) return false;
    IBaseMgrSettings* settings = service->GetSettings();
    if (!Check(settings != nullptr, "GetSettings")) return false;
    std::printf("settings file %s, SIP port %d\n", file.c_str(), port);
    // Another port first, so that the load below has something to give back.
    const int other = port == 65535 ? port - 1 : port + 1;
    good &= Check(settings->SetSIPLocalPort(port) == 0, "SetSIPLocalPort");
    good &= Check(settings->SetSIPLocalPort(0) == -1, "SetSIPLocalPort(0) refused");
    good &= Check(service->GetLastFailure(nullptr, 0) == kBaseMgrSettingRefused, "GetLastFailure names the refusal");
    good &= Check(settings->SaveSettings(file.c_str()) == 0, "SaveSettings");
    good &= Check(settings->SetSIPLocalPort(other) == 0, "SetSIPLocalPort(another port)");
    good &= Check(settings->LoadSettings(file.c_str()) == 0 && settings->GetSIPLocalPort() == port,
                  "LoadSettings gives back the port");

    // -1 when no port is free from the SIP local port on: a host says so and goes on.
    const int started = service->StartUA();
    good &= Check(started == 0 || started == -1, "StartUA");
    if (started == 0) {
        // The port to advertise: the SIP local port or, when that was taken, a later one.
        const int taken = service->GetUAPort();
        good &= Check(taken >= port, "GetUAPort");
        std::printf("user agent on SIP port %d\n", taken);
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
    if (!keepFile) std::remove(file.c_str());
    return good;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseCommandLine(argc, argv, options)) {
        std::fprintf(stderr, "usage: minimal-host [--settings FILE] [--sip-port PORT] [COMPONENT-PATH]\n");
        return 3;
    }
    std::string error;
    const std::string file = FullPathOf(options.settingsFile, error);
    if (file.empty()) {
        std::fprintf(stderr, "minimal-host: no full path for %s: %s\n", options.settingsFile.c_str(), error.c_str());
        return 3;
    }
    const std::string path = !options.component.empty() ? options.component : ComponentBesideProgram(error);
    GetBaseMgrServiceFn get = path.empty() ? nullptr : LoadComponent(path, error);
    if (get == nullptr) {
        std::fprintf(stderr, "minimal-host: cannot load %s: %s\n", path.c_str(), error.c_str());
        return 2;
    }
    IBaseMgrService* service = get();  // one reference; null: out of memory
    if (!Check(service != nullptr, "GetBaseMgrService")) return 1;
    const bool good = TypicalRun(service, file, options.sipPort, options.namedSettingsFile);
    service->Release();  // the last reference destroys it
    UnloadComponent();
    std::printf("minimal-host: %s\n", good ? "every step as expected" : "a step failed");
    return good ? 0 : 1;
}
