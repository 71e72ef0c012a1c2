// SPDX-License-Identifier: MIT
#include "TypicalRun.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ExitCode.h"
#include "IBaseMgrSettings.h"
#include "ITimerService.h"
#include "SettingAssignment.h"
#include "SettingsFile.h"
#include "StopSignal.h"
#include "TimerReports.h"
#include "UaStartFailureText.h"
#include "os/Tick.h"

namespace {

// How often the run wakes to print reports and to look for a stop signal.
constexpr long long kPollMs = 50;

// Hundredths are cut off, not rounded: 12345 ms gives 12 and 345 / 10 = 34, so "12.34 s". The
// padding keeps 5050 ms at "5.05 s" instead of "5.5 s".
std::string Seconds(long long ms) {
    char text[32];
    std::snprintf(text, sizeof(text), "%lld.%02lld s", ms / 1000, (ms % 1000) / 10);
    return text;
}

// The component's reason for the failure just seen, for people and in JSON.
struct Failure {
    int code = 0;
    std::string text;

    // "settings file /x: permission denied (reason 201)"
    std::string Described() const { return text + " (reason " + std::to_string(code) + ")"; }
    JsonObject& AddTo(JsonObject& fields) const { return fields.Add("reason", text).Add("reason_code", code); }
};

Failure LastFailure(IBaseMgrService& service) {
    char text[1024];
    Failure failure;
    failure.code = service.GetLastFailure(text, sizeof text);
    failure.text = text;
    return failure;
}

void ReportSettings(IBaseMgrSettings& settings, Reporter& reporter, bool asResult) {
    JsonObject fields;
    const std::string text = DescribeSettings(settings, fields);
    if (asResult)
        reporter.Result("settings", text, "settings", fields);
    else
        reporter.Step("settings", text, "settings", fields);
}

// Load, reset, --set, then show the settings. False when the run must not go
// on (the error has been reported).
bool PrepareSettings(IBaseMgrService& service, IBaseMgrSettings& settings, const Options& options,
                     const std::string& file, bool exists, Reporter& reporter) {
    if (exists) {
        const int result = settings.LoadSettings(file.c_str());
        if (result != 0) {
            const Failure failure = LastFailure(service);
            JsonObject fields;
            reporter.Error("cannot load the settings from " + file + " (LoadSettings " + std::to_string(result) +
                               "): " + failure.Described(),
                           failure.AddTo(fields));
            return false;
        }
        reporter.Step("settings", "loaded from " + file, "settings_load",
                      JsonObject().Add("file", file).Add("found", true).Add("result", result));
    } else {
        reporter.Step("settings", "no file at " + file + ", using the initial values", "settings_load",
                      JsonObject().Add("file", file).Add("found", false));
    }

    if (options.reset) {
        const int result = settings.ResetSettings();
        JsonObject fields;
        fields.Add("result", result);
        if (result == 0) {
            reporter.Step("reset", "every reset value applied", "reset", fields);
        } else {
            const Failure failure = LastFailure(service);
            reporter.Step("reset",
                          "partly applied (ResetSettings " + std::to_string(result) +
                              "): the component stops at the first reset value it refuses; "
                              "the settings below show what took; " +
                              failure.Described(),
                          "reset", failure.AddTo(fields));
        }
    }

    std::string refused;
    for (const SettingAssignment& assignment : options.assignments) {
        const SetterOutcome outcome = ApplySetting(settings, assignment);
        const std::string verdict = outcome.accepted ? "done" : "refused: " + outcome.reason;
        JsonObject fields;
        fields.Add("key", assignment.key->name)
            .Add("value", assignment.text.substr(assignment.text.find('=') + 1))
            .Add("result", outcome.result)
            .Add("accepted", outcome.accepted);
        if (!outcome.accepted) fields.Add("reason", outcome.reason);
        reporter.Step("set", assignment.text + " " + verdict + " (result " + std::to_string(outcome.result) + ")",
                      "set", fields);
        if (!outcome.accepted) refused += (refused.empty() ? "" : "; ") + assignment.text + ": " + outcome.reason;
    }

    ReportSettings(settings, reporter, options.show);
    if (!refused.empty()) {
        reporter.Error("refused " + refused + ". Nothing was started or saved.");
        return false;
    }
    return true;
}

void StartUserAgent(IBaseMgrService& service, IBaseMgrSettings& settings, Reporter& reporter) {
    const int result = service.StartUA();
    JsonObject fields;
    fields.Add("result", result).Add("started", result == 0 || result == 1);
    // The port bound, which is the configured one only when that was free.
    const int port = service.GetUAPort();
    fields.Add("port", port);
    if (result == 0) {
        reporter.Step("user agent", "started on SIP port " + std::to_string(port), "ua_start", fields);
    } else if (result == 1) {
        reporter.Step("user agent", "already started on SIP port " + std::to_string(port), "ua_start", fields);
    } else {
        // Shown in the language the settings chose, as the client would.
        const std::string text = UaStartFailureText(settings.GetLanguage());
        const Failure failure = LastFailure(service);
        fields.Add("message", text);
        reporter.Step("user agent",
                      "not started (StartUA " + std::to_string(result) + "): \"" + text + "\"; going on without it; " +
                          failure.Described(),
                      "ua_start", failure.AddTo(fields));
    }
}

// Take swaps the list out under the mutex and gives the lock back before the loop prints, so slow
// output does not hold up OnTimer on the timer thread.
void PrintReports(TimerReports& reports, Reporter& reporter) {
    for (const TimerReport& report : reports.Take()) reporter.TimerReport(report.elapsedMs, report.total, report.id);
}

// Waits for the end of the run or a stop signal, printing reports meanwhile.
void WaitForEnd(const Options& options, TimerReports& reports, Reporter& reporter) {
    reporter.Step("run", "for " + std::to_string(options.seconds) + " s; Ctrl-C ends it early", "run_start",
                  JsonObject().Add("seconds", options.seconds).Add("interval_ms", options.intervalMs));
    const auto start = std::chrono::steady_clock::now();
    // Widened before the multiplication: in a 32-bit int the product would overflow from 2147484
    // seconds on.
    const long long endMs = static_cast<long long>(options.seconds) * 1000;
    long long elapsedMs = 0;
    while (elapsedMs < endMs && StopSignalReceived() == 0) {
        // The last sleep is cut to what is left: with endMs 1000 and 980 ms gone it is 20 ms, not
        // 50. The loop condition keeps the difference above 0, so the cast never sees a negative
        // number.
        os::SleepMs(static_cast<std::uint32_t>(endMs - elapsedMs < kPollMs ? endMs - elapsedMs : kPollMs));
        PrintReports(reports, reporter);
        // Measured from the start each time; adding up the sleeps would miss the time spent
        // printing and oversleeping.
        elapsedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    }
    PrintReports(reports, reporter);
    // Read once for the rest of the function, so that the field and the text name the same cause.
    // A signal that lands just after the time ran out is still given as the reason.
    const int signal = StopSignalReceived();
    JsonObject fields;
    fields.Add("elapsed_ms", elapsedMs).Add("reason", signal != 0 ? StopSignalName(signal) : "time");
    reporter.Step("run",
                  signal != 0 ? "ended early by " + std::string(StopSignalName(signal)) + " after " + Seconds(elapsedMs)
                              : "ended after " + Seconds(elapsedMs),
                  "run_end", fields);
}

// The timer service: a callback, one timer, the run, and everything given back.
void RunTimer(IBaseMgrService& service, const Options& options, Reporter& reporter) {
    TimerReports reports;
    ITimerService* timers = service.GetTimerService();
    if (timers == nullptr) {
        const Failure failure = LastFailure(service);
        JsonObject fields;
        fields.Add("available", false);
        reporter.Step(
            "timer",
            "no timer service (GetTimerService returned null); running without reports; " + failure.Described(),
            "timer_start", failure.AddTo(fields));
        WaitForEnd(options, reports, reporter);
        return;
    }
    const int callbackResult = timers->SetCallback(&reports);
    const int id = timers->AddTimer(0, options.intervalMs);
    reports.Begin();
    const int startResult = id > 0 ? timers->StartTimer(id) : -1;
    JsonObject fields;
    fields.Add("available", true)
        .Add("id", id)
        .Add("interval_ms", options.intervalMs)
        .Add("callback_result", callbackResult)
        .Add("start_result", startResult);
    if (callbackResult == 0 && startResult == 0) {
        reporter.Step("timer",
                      "timer " + std::to_string(id) + " started, every " + std::to_string(options.intervalMs) + " ms",
                      "timer_start", fields);
    } else {
        const Failure failure = LastFailure(service);
        reporter.Step("timer",
                      "not running (SetCallback " + std::to_string(callbackResult) + ", AddTimer " +
                          std::to_string(id) + ", StartTimer " + std::to_string(startResult) +
                          "); running without reports; " + failure.Described(),
                      "timer_start", failure.AddTo(fields));
    }

    WaitForEnd(options, reports, reporter);

    // Stopped and removed before the callback goes: no report after this.
    const int stopResult = id > 0 ? timers->StopTimer(id) : -1;
    const int removeResult = id > 0 ? timers->RemoveTimer(id) : -1;
    const int clearResult = timers->ClearCallback();
    PrintReports(reports, reporter);
    const int releaseResult = service.ReleaseTimerService();
    reporter.Step("timer", "stopped and removed, callback cleared, timer service released", "timer_stop",
                  JsonObject()
                      .Add("stop_result", stopResult)
                      .Add("remove_result", removeResult)
                      .Add("clear_result", clearResult)
                      .Add("release_result", releaseResult));
}

// Called even when StartUA failed, so a result other than 0 is reported as nothing to stop and
// does not change the exit status.
void StopUserAgent(IBaseMgrService& service, Reporter& reporter) {
    const int result = service.StopUA();
    reporter.Step("user agent", result == 0 ? "stopped" : "was not started, nothing to stop", "ua_stop",
                  JsonObject().Add("result", result));
}

int SaveSettings(IBaseMgrService& service, IBaseMgrSettings& settings, const std::string& file, Reporter& reporter) {
    const std::string folderError = CreateSettingsFolder(file);
    if (!folderError.empty()) {
        reporter.Error("settings not saved: " + folderError);
        return kExitRunFailed;
    }
    const int result = settings.SaveSettings(file.c_str());
    if (result != 0) {
        const Failure failure = LastFailure(service);
        // The folder or the file may have changed since the checks at the start.
        const std::string reason = CheckSettingsFileWritable(file);
        JsonObject fields;
        reporter.Error("settings not saved to " + file + " (SaveSettings " + std::to_string(result) +
                           "): " + (reason.empty() ? failure.Described() : reason + "; " + failure.Described()),
                       failure.AddTo(fields));
        return kExitRunFailed;
    }
    reporter.Step("settings", "saved to " + file, "settings_save",
                  JsonObject().Add("file", file).Add("result", result));
    return kExitDone;
}

int RunWithService(IBaseMgrService& service, const Options& options, const std::string& settingsFile,
                   bool settingsFileExists, Reporter& reporter) {
    IBaseMgrSettings* settings = service.GetSettings();
    if (settings == nullptr) {
        reporter.Error("the service has no settings object (the component ran out of memory)");
        return kExitRunFailed;
    }
    if (!PrepareSettings(service, *settings, options, settingsFile, settingsFileExists, reporter))
        return kExitRunFailed;
    if (options.show) return kExitDone;

    StartUserAgent(service, *settings, reporter);
    RunTimer(service, options, reporter);
    StopUserAgent(service, reporter);
    return SaveSettings(service, *settings, settingsFile, reporter);
}

}  // namespace

int RunTypical(GetBaseMgrServiceFn entry, const Options& options, const std::string& settingsFile,
               bool settingsFileExists, Reporter& reporter) {
    IBaseMgrService* service = entry();
    if (service == nullptr) {
        reporter.Error("GetBaseMgrService returned no service object (the component ran out of memory)");
        return kExitRunFailed;
    }
    reporter.Step("service", "taken (GetBaseMgrService)", "service_take", JsonObject());
    const int code = RunWithService(*service, options, settingsFile, settingsFileExists, reporter);
    // Pairs with entry() for each code that RunWithService returns. The settings object is not
    // used after this.
    service->Release();
    reporter.Step("service", "released", "service_release", JsonObject());
    return code;
}
