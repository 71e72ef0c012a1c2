// SPDX-License-Identifier: MIT
// basemgr-host: loads the BaseMgrService component as a host does and shows
// its typical run. Try --help.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "ComponentLibrary.h"
#include "ExitCode.h"
#include "Reporter.h"
#include "SettingsFile.h"
#include "StopSignal.h"
#include "TypicalRun.h"
#include "os/Console.h"
#include "os/EscapedText.h"

namespace {

// Its own version, then the loaded component's: a component older than 1.3.0
// has no GetVersion, so --library must name one at least that new.
int PrintVersions(const std::string& library) {
    std::printf("basemgr-host %s\n", BASEMGR_VERSION);
    std::fflush(stdout);
    ComponentLibrary component;
    std::string error;
    if (!component.Load(library.empty() ? ComponentLibrary::DefaultPath() : library, error)) {
        std::fprintf(stderr, "basemgr-host: %s\n", os::EscapedUtf8(error).c_str());
        return kExitNoComponent;
    }
    IBaseMgrService* service = component.Entry()();
    if (service == nullptr) {
        std::fprintf(stderr, "basemgr-host: GetBaseMgrService returned no service object (out of memory)\n");
        return kExitRunFailed;
    }
    // Copied before the unload, which takes the text away.
    const std::string version = os::EscapedUtf8(service->GetVersion());
    service->Release();
    std::printf("component: BaseMgrService %s\n", version.c_str());
    return kExitDone;
}

int Run(const std::vector<std::string>& arguments) {
    Options options;
    std::string error;
    if (!ParseCommandLine(arguments, options, error)) {
        std::fprintf(stderr, "basemgr-host: %s\nTry 'basemgr-host --help' for the options.\n",
                     os::EscapedUtf8(error).c_str());
        return kExitBadCommandLine;
    }
    if (options.help) {
        const std::string fallback = DefaultSettingsFile();
        std::fputs(
            UsageText(fallback.empty() ? "none: no configuration folder found" : os::EscapedUtf8(fallback)).c_str(),
            stdout);
        return kExitDone;
    }
    if (options.version) return PrintVersions(options.library);

    Reporter reporter(options.json, options.quiet, stdout, stderr);
    const std::string settingsFile = options.settingsFile.empty() ? DefaultSettingsFile() : options.settingsFile;
    if (settingsFile.empty()) {
        reporter.Error("cannot tell the user's configuration folder; name the settings file with --settings FILE");
        return kExitRunFailed;
    }
    // Found out before anything starts, as the component reports neither.
    bool settingsFileExists = false;
    error = CheckSettingsFile(settingsFile, !options.show, settingsFileExists);
    if (!error.empty()) {
        reporter.Error(error);
        return kExitRunFailed;
    }

    CatchStopSignals();
    ComponentLibrary component;
    if (!component.Load(options.library.empty() ? ComponentLibrary::DefaultPath() : options.library, error)) {
        reporter.Error(error);
        return kExitNoComponent;
    }
    reporter.Step("library", "loaded " + component.Path(), "library_load", JsonObject().Add("path", component.Path()));
    const int code = RunTypical(component.Entry(), options, settingsFile, settingsFileExists, reporter);
    // Every object of the component is released and its timer thread stopped.
    component.Unload();
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    os::UseUtf8Console();
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& failure) {
        // A file system error names its paths.
        std::string shown = "out of memory";
        try {
            shown = os::EscapedUtf8(failure.what());
        } catch (...) {
        }
        std::fprintf(stderr, "basemgr-host: %s\n", shown.c_str());
        return kExitRunFailed;
    }
}
