// SPDX-License-Identifier: MIT
// The host program end to end: started as a child process, judged by its
// output, exit status and settings file.
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "ForgingNames.h"
#include "HostProgramFixture.h"
#include "os/TextEncoding.h"

namespace fs = std::filesystem;

namespace {

// Accepts a line whose text before the first ": " is non-empty and made only of lowercase ASCII
// letters and spaces. "user agent: not started" passes with its colon at index 10; "Usage: x"
// fails on the capital U, and a line with no ": " fails outright.
bool IsStepLine(const std::string& line) {
    const std::size_t colon = line.find(": ");
    // Rejecting npos here keeps the loop below inside the string, since npos as the bound would
    // run past its end. A colon at index 0 would leave the loop nothing to check, and an empty
    // label would pass.
    if (colon == std::string::npos || colon == 0) return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (!(line[i] >= 'a' && line[i] <= 'z') && line[i] != ' ') return false;
    return true;
}

TEST_F(HostProgramTest, ShortRunTakesEveryStepOnOneLineInOrder) {
    const ChildResult result = Run({"--seconds", "1", "--interval", "100", "--settings", SettingsFile()});

    // "user agent: " stands in the list twice because the step is told twice, at the start before
    // "run: for" and again after "run: ended after".
    EXPECT_TRUE(InOrder(result.out, {"library: loaded " + BinFolder(), "service: taken",
                                     "settings: no file at " + SettingsFile() + ", using the initial values",
                                     "settings: Language=english SIPLocalPort=", "user agent: ", "timer: ",
                                     "run: for 1 s", "run: ended after ", "user agent: ", "service: released"}));
    // The ordered list above names only some lines; this holds every line of the output to the
    // step form, the reports included.
    for (const std::string& line : Lines(result.out)) EXPECT_TRUE(IsStepLine(line)) << line;
    int reports = 0;
    // rfind with position 0 can match only at the beginning of the line, so this is a starts-with
    // test: "report: " further along a line does not count.
    for (const std::string& line : Lines(result.out)) reports += line.rfind("report: ", 0) == 0 ? 1 : 0;
    // The program's own output decides which branch applies, so the test holds with a timer
    // service or without one. Without one, a single report is a failure.
    if (Contains(result.out, "timer: timer 1 started, every 100 ms")) {
        // About ten in one second; a loaded machine may run fewer passes.
        EXPECT_GE(reports, 3) << result.out;
        EXPECT_TRUE(InOrder(result.out, {"run: for 1 s", "report: ", "run: ended after ",
                                         "timer: stopped and removed, callback cleared, timer service released"}));
    } else {
        EXPECT_TRUE(Contains(result.out, "timer: no timer service (GetTimerService returned null)")) << result.out;
        EXPECT_EQ(reports, 0);
    }
    ExpectRunEndedAndSaved(result, SettingsFile());
    // The saved line is demanded only on exit status 0, because a run that ends with another
    // status may have saved nothing.
    if (result.exitCode == 0) {
        EXPECT_TRUE(
            InOrder(result.out, {"run: ended after ", "settings: saved to " + SettingsFile(), "service: released"}));
    }
}

TEST_F(HostProgramTest, JsonGivesOneObjectPerEventWithReportsInSequence) {
    const ChildResult result = Run({"--json", "--seconds", "1", "--interval", "100", "--settings", SettingsFile()});

    std::vector<std::string> events;
    // Both trackers start below any valid value, so a first report with elapsed 0 or total 0
    // passes the comparisons further down.
    long long lastElapsed = -1;
    int lastTotal = -1;
    bool timerAvailable = false;
    for (const std::string& line : Lines(result.out)) {
        // Asserts rather than expects, because reading fields from a line that is not an object
        // would only give misleading failures later. The size test also turns away an empty object
        // "{}".
        ASSERT_TRUE(line.size() > 2 && line.front() == '{' && line.back() == '}') << line;
        const std::string event = JsonField(line, "event");
        ASSERT_FALSE(event.empty()) << line;
        events.push_back(event);
        if (event == "timer_start") timerAvailable = JsonField(line, "available") == "true";
        if (event == "ua_start") {
            // The port bound while started, 0 when the start failed.
            const int port = std::stoi(JsonField(line, "port"));
            if (JsonField(line, "result") == "0") {
                EXPECT_GE(port, 5060) << line;
            } else {
                EXPECT_EQ(port, 0) << line;
            }
        }
        // The checks below read fields that belong to reports, and std::stoll and std::stoi throw
        // on text that is not a number, so other events must leave the loop here.
        if (event != "report") continue;
        EXPECT_EQ(JsonField(line, "id"), "1");
        const long long elapsed = std::stoll(JsonField(line, "elapsed_ms"));
        const int total = std::stoi(JsonField(line, "total"));
        EXPECT_GE(elapsed, lastElapsed) << line;
        EXPECT_GE(total, lastTotal) << line;
        // Integer division gives the whole periods elapsed, and the 1 allows one period of slack:
        // at elapsed 250 the limit is 2 + 1 = 3, at elapsed 99 it is 0 + 1 = 1. A timer that
        // counts too fast breaks this limit.
        EXPECT_LE(total, elapsed / 100 + 1) << "a total is whole periods since the start: " << line;
        lastElapsed = elapsed;
        lastTotal = total;
    }
    // Reports are left out because their number varies from run to run. The other names are joined
    // with spaces into one text, so that InOrder can be used on events as it is on output lines.
    std::string sequence;
    for (const std::string& event : events)
        if (event != "report") sequence += event + " ";
    // timer_start belongs to this list even when no timer service exists: the event is still
    // expected then, with "available" other than true. Only timer_stop depends on a timer, so it
    // is checked separately below.
    EXPECT_TRUE(InOrder(sequence, {"library_load", "service_take", "settings_load", "settings", "ua_start",
                                   "timer_start", "run_start", "run_end", "ua_stop", "service_release"}));
    if (timerAvailable) {
        EXPECT_TRUE(InOrder(sequence, {"run_end", "timer_stop", "ua_stop"}));
        // Judges the total carried by the last report, not the number of report lines. If no
        // report came, lastTotal is still -1 and this fails.
        EXPECT_GE(lastTotal, 3) << "reports over one second of a 100 ms timer";
    }
    ExpectRunEndedAndSaved(result, SettingsFile());
}

TEST_F(HostProgramTest, QuietPrintsOnlyTheReports) {
    const ChildResult result = Run({"--quiet", "--seconds", "1", "--interval", "100", "--settings", SettingsFile()});

    // Output with no lines passes too, which is what a quiet run gives where there is no timer
    // service to report.
    for (const std::string& line : Lines(result.out)) EXPECT_EQ(line.rfind("report: ", 0), 0u) << line;
    ExpectRunEndedAndSaved(result, SettingsFile());
}

TEST_F(HostProgramTest, SettingsChangedOnTheCommandLineAreSavedAtTheEnd) {
    const ChildResult run = Run({"--seconds", "0", "--settings", SettingsFile(), "--set", "SIPLocalPort=5071", "--set",
                                 "rtplocalportbase=11000", "--set", "EnableIPv6=1"});
    // The second key was given as "rtplocalportbase" but is echoed as "RTPLocalPortBase": keys are
    // matched in either case and printed in one fixed spelling. The settings line comes after
    // every set line, so it shows the values already changed.
    EXPECT_TRUE(InOrder(run.out, {"set: SIPLocalPort=5071 done (result 0)", "set: RTPLocalPortBase=11000 done",
                                  "set: EnableIPv6=1 done",
                                  "settings: Language=english SIPLocalPort=5071 RTPLocalPortBase=11000 "
                                  "EnableEncrypt=0 EnableIPv6=1",
                                  "user agent: "}));
    ExpectRunEndedAndSaved(run, SettingsFile());
    if (run.exitCode != 0) return;  // nothing saved to read back

    // A second process reads the file back. The two share nothing but that file, so 5071, 11000
    // and EnableIPv6=1 can appear here only if the first run really wrote them.
    const ChildResult shown = Run({"--show", "--settings", SettingsFile()});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_TRUE(Contains(shown.out,
                         "settings: Language=english SIPLocalPort=5071 RTPLocalPortBase=11000 "
                         "EnableEncrypt=0 EnableIPv6=1"))
        << shown.out;
}

TEST_F(HostProgramTest, ShowPrintsTheSettingsEvenWhenQuietAndStartsNothing) {
    const ChildResult result = Run({"--show", "--quiet", "--settings", SettingsFile(), "--set", "Language=chinese"});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Compares the whole output rather than searching it, so a stray "library:" or "set:" line
    // would fail. The three numbers not set on the command line show their initial values, 5060,
    // 10500 and 0.
    EXPECT_EQ(Lines(result.out), std::vector<std::string>{"settings: Language=chinese SIPLocalPort=5060 "
                                                          "RTPLocalPortBase=10500 EnableEncrypt=0 EnableIPv6=0"});
    EXPECT_FALSE(fs::exists(SettingsFile())) << "--show saves nothing";
}

TEST_F(HostProgramTest, ResetReportsItsOutcomeAndTheComponentTraceReachesStderr) {
    const ChildResult result = Run({"--show", "--reset", "--settings", SettingsFile(), "--set", "EnableIPv6=1"});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The order matters: the reset comes before the --set values, so EnableIPv6=1 survives it.
    // Language reads chinese after the reset, although a fresh start without one gives english.
    // The -1 from ResetSettings is reported but leaves the exit status at 0.
    EXPECT_TRUE(InOrder(result.out, {"reset: partly applied (ResetSettings -1)", "set: EnableIPv6=1 done",
                                     "settings: Language=chinese SIPLocalPort=5060 RTPLocalPortBase=10500 "
                                     "EnableEncrypt=0 EnableIPv6=1"}));
    // The component's trace is looked for on stderr, apart from the step lines, so that a reader
    // of stdout does not have to filter it out.
    EXPECT_TRUE(Contains(result.err, "[BaseMgrSettingsImpl]")) << result.err;
    EXPECT_TRUE(Contains(result.err, "Can not ResetSettings!")) << result.err;
}

// The catalog's row for a failed start, in the language of the settings.
struct FailureTextCase {
    // Used twice: as the value of the Language setting and as the test's name suffix, so it may
    // hold only letters, digits and underscores.
    const char* language;
    // Matched byte for byte between quotes in the output, so a change of wording in the catalog
    // needs the same change here.
    const char* text;
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const FailureTextCase& c, std::ostream* out) { *out << c.language; }

class UaStartFailureTest : public HostProgramTest, public ::testing::WithParamInterface<FailureTextCase> {
protected:
    // The component and the libraries it links, copied without the component
    // loader, so that the user agent cannot start.
    std::string ComponentWithoutLoader() {
        const fs::path folder = fs::path(Folder()) / "without-loader";
        fs::create_directories(folder);
        const std::string files = COMPONENT_LINKED_FILE_NAMES;
        // Splits a list separated by '|'. For "a|bc", start 0 finds the bar at 1 and gives "a";
        // start 2 finds none, so end becomes 4 and gives "bc"; start 5 is past the size and ends
        // the loop. An empty entry would give an empty name, so the list must have none.
        for (std::size_t start = 0; start <= files.size();) {
            std::size_t end = files.find('|', start);
            if (end == std::string::npos) end = files.size();
            const std::string name = files.substr(start, end - start);
            // BinFolder() is joined without a separator, so it has to end in one. copy_file throws
            // when the source is missing or the target exists, which ends the test instead of
            // leaving an incomplete folder behind.
            fs::copy_file(BinFolder() + name, folder / name);
            start = end + 1;
        }
        // This path goes to --library, so the component's own file must be among the names copied
        // above.
        return (folder / COMPONENT_FILE_NAME).string();
    }
};

TEST_P(UaStartFailureTest, IsToldInTheChosenLanguageAndTheRunGoesOn) {
    const ChildResult result =
        Run({"--library", ComponentWithoutLoader(), "--seconds", "0", "--settings", SettingsFile(), "--set",
             std::string("Language=") + GetParam().language, "--set", FreeSipPortSetting()});

    // Three things meet in one line: the StartUA result, the catalog text in the language set on
    // the command line, and the loader's own reason, whose code is checked next.
    EXPECT_TRUE(Contains(result.out, "user agent: not started (StartUA -1): \"" + std::string(GetParam().text) +
                                         "\"; going on without it; component loader "))
        << result.out;
    EXPECT_TRUE(Contains(result.out, " could not be loaded (reason 105)")) << result.out;
    // The user agent is reported at both ends: "not started" before the timer step and "was not
    // started" after the run. A failed start therefore skips neither the timer step nor the
    // release of the service.
    EXPECT_TRUE(InOrder(result.out, {"user agent: not started", "timer: ", "run: ended", "user agent: was not started",
                                     "service: released"}));
    ExpectRunEndedAndSaved(result, SettingsFile());
}

TEST_P(UaStartFailureTest, JsonCarriesTheComponentsReason) {
    const ChildResult result =
        Run({"--json", "--library", ComponentWithoutLoader(), "--seconds", "0", "--settings", SettingsFile(), "--set",
             std::string("Language=") + GetParam().language, "--set", FreeSipPortSetting()});
    // Without this flag the test would pass on output that has no ua_start event at all, since the
    // loop would then check nothing.
    bool seen = false;
    for (const std::string& line : Lines(result.out)) {
        if (JsonField(line, "event") != "ua_start") continue;
        seen = true;
        EXPECT_EQ(JsonField(line, "reason_code"), "105") << line;
        EXPECT_NE(JsonField(line, "reason").find("component loader "), std::string::npos) << line;
    }
    EXPECT_TRUE(seen) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Languages, UaStartFailureTest,
                         ::testing::Values(FailureTextCase{"english", "Starting UA service failure! Try again?"},
                                           FailureTextCase{"chinese", "通讯代理服务进程启动失败！是否尝试再次启动？"}),
                         [](const ::testing::TestParamInfo<FailureTextCase>& caseInfo) {
                             // The returned text becomes the end of the test's name, so it must
                             // differ between cases.
                             return std::string(caseInfo.param.language);
                         });

// A value that the component refuses, after one that it takes.
struct RefusedCase {
    const char* name;
    // Applied in order after the accepted SIPLocalPort=5072. Only the last entry is meant to be
    // refused; those before it bring the component into the state in which it refuses.
    std::vector<std::string> sets;
    // Searched for in both stdout and stderr, so it must be spelled as the program echoes it.
    const char* refused;
    const char* reason;
    // The number printed as "(result N)". It is not the exit status, which is 1 for each of these
    // cases, whether the component answers -1 or 1.
    int result;
};
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class RefusedSettingTest : public HostProgramTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedSettingTest, IsSaidPlainlyAndNothingStartsOrIsSaved) {
    // Begins with a value that the component takes, so that the missing settings file at the end
    // proves that an earlier success is not saved once a later value is refused.
    std::vector<std::string> arguments{"--settings", SettingsFile(), "--set", "SIPLocalPort=5072"};
    for (const std::string& set : GetParam().sets) {
        arguments.push_back("--set");
        arguments.push_back(set);
    }
    const ChildResult result = Run(arguments);

    EXPECT_EQ(result.exitCode, 1);
    // "service: released" closes the list: the service was already taken when the value was
    // refused, and it still has to be given back on this path.
    EXPECT_TRUE(InOrder(result.out, {"set: SIPLocalPort=5072 done",
                                     "set: " + std::string(GetParam().refused) + " refused: ", GetParam().reason,
                                     "(result " + std::to_string(GetParam().result) + ")", "service: released"}));
    EXPECT_TRUE(
        InOrder(result.err, {"refused ", GetParam().refused, GetParam().reason, "Nothing was started or saved."}))
        << result.err;
    // With neither label in the output, the refusal came before the user agent step and before the
    // run.
    EXPECT_FALSE(Contains(result.out, "user agent:"));
    EXPECT_FALSE(Contains(result.out, "run:"));
    EXPECT_FALSE(fs::exists(SettingsFile()));
}

// EnableEncrypt is refused for 0 as well as for 1, although 0 is its current value, so the refusal
// concerns the key and not the value. BackToEnglish needs Language=chinese first, because the
// settings begin in english and there would be nothing to switch back from.
INSTANTIATE_TEST_SUITE_P(
    Values, RefusedSettingTest,
    ::testing::Values(
        RefusedCase{"EncryptionOn", {"EnableEncrypt=1"}, "EnableEncrypt=1", "does not support encryption", -1},
        RefusedCase{"EncryptionOff", {"EnableEncrypt=0"}, "EnableEncrypt=0", "does not support encryption", -1},
        RefusedCase{"SipPortZero", {"SIPLocalPort=0"}, "SIPLocalPort=0", "refuses port 0", -1},
        RefusedCase{"RtpPortZero", {"RTPLocalPortBase=0"}, "RTPLocalPortBase=0", "refuses port 0", -1},
        RefusedCase{"BackToEnglish",
                    {"Language=chinese", "Language=english"},
                    "Language=english",
                    "cannot switch back to English",
                    1}),
    [](const ::testing::TestParamInfo<RefusedCase>& caseInfo) { return std::string(caseInfo.param.name); });

// Bad input: told on stderr before the component is even loaded.
struct BadInputCase {
    const char* name;
    // Appended after "--settings" and its file. An entry may be an empty string, which reaches the
    // program as an argument of its own.
    std::vector<std::string> arguments;
    // Looked for as a part of stderr, so a row may give only the beginning of a longer message.
    const char* message;
};
void PrintTo(const BadInputCase& c, std::ostream* out) { *out << c.name; }

class BadCommandLineTest : public HostProgramTest, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(BadCommandLineTest, IsRefusedWithAClearMessageAndNothingDone) {
    std::vector<std::string> arguments{"--settings", SettingsFile()};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const ChildResult result = Run(arguments);

    // Status 3 is for a command line that cannot be understood. It stays distinct from 1, for a
    // refused value or an unusable settings file, and 2, for a component that cannot be loaded.
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_TRUE(Contains(result.err, GetParam().message)) << result.err;
    EXPECT_TRUE(Contains(result.err, "Try 'basemgr-host --help'")) << result.err;
    // Empty stdout shows that not even the "library: loaded" step was reached.
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(fs::exists(SettingsFile()));
}

// Values are given both as "--interval 0" and as "--interval=99999999999", so both spellings go
// through the same checks. Text that is no number and a number out of range have different
// messages: "50x0" gets the first, and 65536, one past the largest port, the second. In the
// control byte row the hex escape ends at '[', which is no hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadCommandLineTest,
    ::testing::Values(
        BadInputCase{"UnknownFlag", {"--colour"}, "unknown option --colour"},
        // Echoed escaped: no terminal escape reaches the user's screen.
        BadInputCase{"ControlBytesInAnOption", {"--col\x1b[2J\nour"}, "unknown option --col\\x1B[2J\\nour"},
        BadInputCase{"StrayArgument", {"run"}, "unexpected argument run"},
        BadInputCase{"UnknownKey", {"--set", "Volume=3"}, "unknown setting \"Volume\"; the settings are Language"},
        // A name is a key only as a whole, in either case: a known key's
        // beginning, or a known key with more after it, is none.
        BadInputCase{"KeyWithMoreAfterIt", {"--set", "Languagex=english"}, "unknown setting \"Languagex\""},
        BadInputCase{"SwitchWithMoreAfterIt", {"--set", "enableipv6x=1"}, "unknown setting \"enableipv6x\""},
        BadInputCase{"BeginningOfAKey", {"--set", "SIPLocal=5070"}, "unknown setting \"SIPLocal\""},
        BadInputCase{"EmptyKey", {"--set", "=1"}, "unknown setting \"\""},
        // An empty number is no number, never 0.
        BadInputCase{"EmptySwitch", {"--set", "EnableIPv6="}, "EnableIPv6: \"\" is not a number"},
        BadInputCase{"EmptyPort", {"--set", "SIPLocalPort="}, "SIPLocalPort: \"\" is not a number"},
        BadInputCase{"LoneMinus", {"--set", "RTPLocalPortBase=-"}, "RTPLocalPortBase: \"-\" is not a number"},
        BadInputCase{"EmptySeconds", {"--seconds="}, "--seconds: \"\" is not a number"},
        BadInputCase{"EmptyInterval", {"--interval", ""}, "--interval: \"\" is not a number"},
        BadInputCase{"PortPastEveryInteger",
                     {"--set", "SIPLocalPort=99999999999999999999999"},
                     "SIPLocalPort: 99999999999999999999999 is out of range"},
        BadInputCase{"NoEquals", {"--set", "SIPLocalPort"}, "--set needs KEY=VALUE"},
        BadInputCase{"PortNotANumber", {"--set", "SIPLocalPort=50x0"}, "SIPLocalPort: \"50x0\" is not a number"},
        BadInputCase{"PortTooLarge", {"--set", "RTPLocalPortBase=65536"}, "RTPLocalPortBase: 65536 is out of range"},
        BadInputCase{"NegativePort", {"--set", "SIPLocalPort=-1"}, "SIPLocalPort: -1 is out of range"},
        BadInputCase{"SwitchNotBinary", {"--set", "EnableIPv6=2"}, "EnableIPv6: 2 is out of range"},
        BadInputCase{"UnknownLanguage", {"--set", "Language=french"}, "\"french\" is not a language"},
        BadInputCase{"IntervalZero", {"--interval", "0"}, "--interval: 0 is out of range"},
        BadInputCase{"IntervalTooLarge", {"--interval=99999999999"}, "--interval: 99999999999 is out of range"},
        BadInputCase{"SecondsNotANumber", {"--seconds", "five"}, "--seconds: \"five\" is not a number"},
        BadInputCase{"SecondsNegative", {"--seconds", "-1"}, "--seconds: -1 is out of range"},
        BadInputCase{"MissingValue", {"--seconds"}, "--seconds needs a value"},
        BadInputCase{"ValueForSwitch", {"--quiet=yes"}, "--quiet takes no value"},
        // A good --set before a bad one must not be half applied.
        BadInputCase{"BadAfterGood", {"--set", "SIPLocalPort=5080", "--set", "EnableIPv6=x"}, "EnableIPv6: \"x\""}),
    [](const ::testing::TestParamInfo<BadInputCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(HostProgramTest, SettingsFileThatCannotBeReadOrWrittenStopsBeforeTheComponentLoads) {
    const std::string aFile = (fs::path(Folder()) / "plain-file").string();
    // The temporary stream is destroyed at the end of this statement, so the file is written and
    // closed before the child process looks at it.
    std::ofstream(aFile) << "not a folder";
    struct Case {
        std::string settings;
        const char* message;
    };
    // Two paths that can never hold a settings file: the first is itself a folder, the second lies
    // beneath a plain file. Both end with status 1, not 3, since the command line itself is well
    // formed.
    for (const Case& c :
         {Case{Folder(), "is a folder"}, Case{(fs::path(aFile) / "basemgr.ini").string(), "is not a folder"}}) {
        const ChildResult result = Run({"--settings", c.settings, "--seconds", "0"});
        EXPECT_EQ(result.exitCode, 1) << c.settings;
        EXPECT_TRUE(Contains(result.err, c.message)) << result.err;
        EXPECT_EQ(result.out, "") << "nothing loaded, nothing started";
    }
}

TEST_F(HostProgramTest, MissingFolderOfTheSettingsFileIsNotCreatedWhenTheRunFails) {
    const std::string nested = (fs::path(Folder()) / "new" / "deeper" / "basemgr.ini").string();
    // The component refuses EnableEncrypt=1, so this run fails after the settings path has been
    // accepted and before anything is saved. Two folder levels are missing, which would show a
    // probe that creates folders and removes only the last.
    const ChildResult result = Run({"--settings", nested, "--set", "EnableEncrypt=1"});

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(fs::exists(fs::path(Folder()) / "new")) << "the probe for writing leaves nothing behind";
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(Folder())) left.push_back(entry.path().filename().string());
    // Names that begin with "run" may stay in the test's folder; any other entry counts as left
    // behind by the program.
    for (const std::string& name : left) EXPECT_EQ(name.rfind("run", 0), 0u) << "left behind: " << name;
}

struct MissingComponentCase {
    const char* name;
    const char* library;  // in the test's folder, or a built library's file name
    // Chooses where the name above is looked up: true for the folder of built libraries, false for
    // the test's own folder.
    bool built;
    const char* message;
};
void PrintTo(const MissingComponentCase& c, std::ostream* out) { *out << c.name; }

class MissingComponentTest : public HostProgramTest, public ::testing::WithParamInterface<MissingComponentCase> {};

TEST_P(MissingComponentTest, EndsWithExitCode2AndSaysWhatIsMissing) {
    const std::string library =
        GetParam().built ? BinFolder() + GetParam().library : (fs::path(Folder()) / GetParam().library).string();
    // The file is written only when the name contains "garbage"; otherwise the path stays absent.
    // A new row that needs an existing file that is no library must keep that word in its name.
    if (!GetParam().built && Contains(GetParam().library, "garbage")) std::ofstream(library) << "not a library";
    const ChildResult result = Run({"--library", library, "--settings", SettingsFile()});

    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(Contains(result.err, library)) << result.err;
    EXPECT_TRUE(Contains(result.err, GetParam().message)) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(fs::exists(SettingsFile()));
}

// One row for each stage at which loading can stop: no file, a file that does not load, and a real
// library without the expected export. All three end with status 2, so only the message tells them
// apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissingComponentTest,
    ::testing::Values(MissingComponentCase{"NoFile", "no-such-component.lib", false, "does not exist"},
                      MissingComponentCase{"NotALibrary", "garbage.lib", false, "not a loadable library"},
                      MissingComponentCase{"NoExport", OTHER_LIBRARY_FILE_NAME, true,
                                           "has no export GetBaseMgrService"}),
    [](const ::testing::TestParamInfo<MissingComponentCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(HostProgramTest, ExplicitLibraryPathIsLoaded) {
    const ChildResult result =
        Run({"--library", BinFolder() + COMPONENT_FILE_NAME, "--show", "--settings", SettingsFile()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Contains(result.out, "library: loaded " + BinFolder() + COMPONENT_FILE_NAME)) << result.out;
}

TEST_F(HostProgramTest, DefaultSettingsFileIsInTheUsersConfigurationFolder) {
    const fs::path config = fs::path(Folder()) / "config";
    // One of the two is read, depending on the system.
    const std::vector<std::string> environment{"XDG_CONFIG_HOME=" + config.string(), "APPDATA=" + config.string()};
    const std::string expected = (config / "basemgr" / "basemgr.ini").string();

    // No --settings here, so the path must come from the environment. --show saves nothing, so the
    // folder is still absent for the next step to create.
    const ChildResult missing = Run({"--show"}, environment);
    EXPECT_EQ(missing.exitCode, 0) << missing.err;
    EXPECT_TRUE(Contains(missing.out, "settings: no file at " + expected + ", using the initial values"))
        << missing.out;

    // An output stream creates a file but no folders, so they have to exist before the next line.
    fs::create_directories(config / "basemgr");
    // Even an empty file counts as present: the next run must say "loaded from", not "no file at".
    std::ofstream(expected) << "";
    const ChildResult present = Run({"--show"}, environment);
    EXPECT_EQ(present.exitCode, 0) << present.err;
    EXPECT_TRUE(Contains(present.out, "settings: loaded from " + expected)) << present.out;
}

TEST_F(HostProgramTest, HelpShowsUsageWithExamplesAndLoadsNothing) {
    // The library named here does not exist, so status 0 and an empty stderr show that help is
    // answered before any attempt to load it.
    const ChildResult result = Run({"--help", "--library", "no-such-component"});

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(InOrder(result.out, {"Usage: basemgr-host", "--library PATH", "--settings FILE", "--interval MS",
                                     "--seconds N", "--set KEY=VALUE", "--reset", "--show", "--quiet", "--json",
                                     "Exit status:", "Examples:", "basemgr-host --set SIPLocalPort=5070"}));
    EXPECT_EQ(result.err, "");
}

// Its own version, then what the component it loads says (lines end with
// "\r\n" on Windows).
TEST_F(HostProgramTest, VersionPrintsItsOwnAndTheComponentsVersion) {
    const ChildResult result = Run({"--version"});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The parentheses around the vector are needed: the preprocessor would otherwise split the
    // macro's arguments at the comma between the two strings. The version macro must be a string
    // literal, since it is joined to its neighbour at compile time.
    EXPECT_EQ(Lines(result.out), (std::vector<std::string>{"basemgr-host " BASEMGR_BUILD_VERSION,
                                                           "component: BaseMgrService " BASEMGR_BUILD_VERSION}))
        << result.out;
    EXPECT_EQ(result.err, "");
}

TEST_F(HostProgramTest, VersionWithoutTheComponentPrintsItsOwnAndSaysWhatIsMissing) {
    const ChildResult result = Run({"--version", "--library", "no-such-component"});

    EXPECT_EQ(result.exitCode, 2);
    // The program's own version is printed although the component is missing; only the second line
    // is lost, and the status tells of it.
    EXPECT_EQ(Lines(result.out), std::vector<std::string>{"basemgr-host " BASEMGR_BUILD_VERSION}) << result.out;
    EXPECT_TRUE(Contains(result.err, "no-such-component does not exist")) << result.err;
}

// The table of names, in folders that do not exist, in the program's text
// lines (stdout, and the error on stderr) and in its JSON. Each event stays
// one line for any reader (Python's splitlines() included), the text is
// valid UTF-8, and each JSON line gives the name back.
TEST_F(HostProgramTest, FileNamesAreEscapedIntoOneLineEach) {
    // The number of lines for an ordinary path is the measure for all names below. A line break
    // that slipped through from a name would raise the count.
    const std::size_t plainLines = Lines(Run({"--show", "--settings", SettingsFile()}).out).size();
    for (const ForgingName& each : ForgingNames()) {
        SCOPED_TRACE(each.what);
        const std::string base = Folder() + "/";
        const std::string file = base + each.name + "/basemgr.ini";
#ifdef _WIN32
        // Names in the ANSI code page, converted: plain ASCII shows the same.
        const bool exact = each.ascii;
#else
        const bool exact = true;
#endif
        const ChildResult shown = Run({"--show", "--settings", file});
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
        // The JSON output is held to the same count further down, since --show gives one line per
        // event in either form.
        EXPECT_EQ(Lines(shown.out).size(), plainLines) << shown.out;
        for (const std::string& line : Lines(shown.out)) EXPECT_TRUE(IsOneCleanLine(line)) << line;
        if (exact) {
            EXPECT_TRUE(Contains(
                shown.out, "settings: no file at " + base + each.shown + "/basemgr.ini, using the initial values"))
                << shown.out;
        }

        const ChildResult json = Run({"--json", "--show", "--settings", file});
        EXPECT_EQ(json.exitCode, 0) << json.err;
        EXPECT_EQ(Lines(json.out).size(), plainLines) << json.out;
        // Proves that a settings_load event was found; without it the check of the name could be
        // skipped unnoticed.
        bool named = false;
        for (const std::string& line : Lines(json.out)) {
            EXPECT_TRUE(IsOneCleanLine(line)) << line;
            EXPECT_TRUE(line.size() >= 2 && line.front() == '{' && line.back() == '}') << line;
            std::string value;
            // Comes after the two general checks, so every line is tested for form and only the
            // one event for its file name.
            if (line.find("\"event\":\"settings_load\"") == std::string::npos) continue;
            ASSERT_TRUE(JsonStringField(line, "file", value)) << line;
            named = true;
#ifdef _WIN32
            // A name that is not UTF-8 is converted from the code page: converting back gives its bytes.
            if (!os::IsUtf8(file)) continue;
#endif
            // The whole way there and back: the JSON text is turned into bytes again and must
            // equal the argument as it was passed, not the escaped form shown in text lines.
            EXPECT_EQ(BytesOfJsonText(value), file) << line;
        }
        EXPECT_TRUE(named) << json.out;

        const ChildResult failed = Run({"--library", base + each.name + "/component", "--settings", SettingsFile()});
        EXPECT_EQ(failed.exitCode, 2);
        // Asserted, because the next line takes element 0, which does not exist when stderr is
        // empty.
        ASSERT_EQ(Lines(failed.err).size(), 1u) << failed.err;
        EXPECT_TRUE(IsOneCleanLine(Lines(failed.err)[0])) << failed.err;
        // The loader's message names the path in its own form (Windows: its
        // separators, and the name in the ANSI code page); the escapes stay.
        if (exact && each.shown != each.name) {
            // Checked only for names that escaping changes, where finding the shown form proves
            // that the escapes were applied to the error text as well.
            EXPECT_TRUE(Contains(failed.err, each.shown)) << failed.err;
        }

        // --version says the same about a component it cannot load.
        const ChildResult version = Run({"--version", "--library", base + each.name + "/component"});
        EXPECT_EQ(version.exitCode, 2);
        ASSERT_EQ(Lines(version.err).size(), 1u) << version.err;
        EXPECT_TRUE(IsOneCleanLine(Lines(version.err)[0])) << version.err;
        if (exact && each.shown != each.name) {
            EXPECT_TRUE(Contains(version.err, each.shown)) << version.err;
        }
    }
}

}  // namespace
