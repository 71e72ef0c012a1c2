// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include <climits>
#include <cstddef>

#include "NumberArgument.h"

namespace {

// Longest run that keeps the elapsed milliseconds within a signed 32-bit number.
constexpr long long kMaxSeconds = INT_MAX / 1000;

// A flag listed here also needs its own branch in Apply: Apply takes any flag it does not name for
// --set and would parse the value as KEY=VALUE.
bool TakesValue(const std::string& flag) {
    return flag == "--library" || flag == "--settings" || flag == "--interval" || flag == "--seconds" ||
           flag == "--set";
}

// Stores one checked value in options. The number branches return on success and otherwise fall
// through to the shared error at the end, while the file names and --set write their own message.
bool Apply(const std::string& flag, const std::string& value, Options& options, std::string& error) {
    std::string why;
    if (flag == "--library" || flag == "--settings") {
        if (value.empty()) {
            error = flag + " needs a file name";
            return false;
        }
        (flag == "--library" ? options.library : options.settingsFile) = value;
        return true;
    }
    if (flag == "--interval") {
        // The upper bound is INT_MAX because the result is stored in an int. The lower bound of 1
        // rules out a period of zero.
        if (ParseNumberArgument(value, 1, INT_MAX, options.intervalMs, why)) return true;
    } else if (flag == "--seconds") {
        if (ParseNumberArgument(value, 0, kMaxSeconds, options.seconds, why)) return true;
    } else {
        SettingAssignment assignment{};
        // This message is already complete, so it goes straight to error and not through why,
        // which would put the flag in front of it.
        if (!ParseSettingAssignment(value, assignment, error)) return false;
        // Repeated --set options are all kept, even for the same key, whereas a repeated
        // --interval or --library overwrites the earlier one.
        options.assignments.push_back(assignment);
        return true;
    }
    // Reached only when a number was refused. For example, --seconds abc gives: --seconds: "abc"
    // is not a number; expected a whole number from 0 to 2147483.
    error = flag + ": " + why;
    return false;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& arguments, Options& options, std::string& error) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string flag = arguments[i];
        std::string value;
        bool hasValue = false;
        const std::size_t equals = flag.find('=');
        // Only the first "=" splits, so "--set=SIPLocalPort=5070" becomes the flag "--set" and the
        // value "SIPLocalPort=5070". The value is copied out before the flag is cut short, as both
        // come from the same string.
        if (flag.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = flag.substr(equals + 1);
            flag.resize(equals);
            hasValue = true;
        }
        if (TakesValue(flag)) {
            if (!hasValue) {
                // Without "=", the next argument is the value whatever it looks like, even when it
                // starts with "--". The increment below keeps the loop from reading it again as a
                // flag.
                if (i + 1 == arguments.size()) {
                    error = flag + " needs a value";
                    return false;
                }
                value = arguments[++i];
            }
            if (!Apply(flag, value, options, error)) return false;
            continue;
        }
        // Points at the bool to set, and stays null when the flag is unknown. That leaves one
        // place for the checks that follow.
        bool* sw = nullptr;
        if (flag == "--reset")
            sw = &options.reset;
        else if (flag == "--show")
            sw = &options.show;
        else if (flag == "--quiet")
            sw = &options.quiet;
        else if (flag == "--json")
            sw = &options.json;
        else if (flag == "--help" || flag == "-h")
            sw = &options.help;
        else if (flag == "--version")
            sw = &options.version;
        // A leading "-" decides the wording. "--foo=1" is reported as "--foo", as its value was
        // cut off above, while "-x=1" was never split and is reported whole.
        if (sw == nullptr) {
            error = (flag.rfind("-", 0) == 0 ? "unknown option " : "unexpected argument ") + flag;
            return false;
        }
        // hasValue counts here and not the value's length, so "--show=" is refused just as
        // "--show=1" is.
        if (hasValue) {
            error = flag + " takes no value";
            return false;
        }
        *sw = true;
    }
    // An empty argument list also ends here, with the defaults of Options unchanged.
    return true;
}

std::string UsageText(const std::string& defaultSettingsFile) {
    return "Usage: basemgr-host [OPTION]...\n"
           "\n"
           "Loads the BaseMgrService component as a host does and takes it through a\n"
           "typical run: take the service, load the settings file, print the settings,\n"
           "start the user agent, run a timer and print its reports, then stop the timer\n"
           "and the user agent, save the settings and release the service.\n"
           "\n"
           "Options:\n"
           "  --library PATH    the component to load (default: BaseMgrService next to\n"
           "                    this program, or where it was installed with it)\n"
           "  --settings FILE   the settings file; a missing file means the initial values:\n"
           "                    English, 5060, 10500, no encryption, no IPv6\n"
           "                    (default: " +
           defaultSettingsFile +
           ")\n"
           "  --interval MS     the timer's period in milliseconds (default 1000)\n"
           "  --seconds N       how long to run (default 5; 0 starts and stops at once);\n"
           "                    Ctrl-C or SIGTERM ends the run early, a second Ctrl-C at once\n"
           "  --set KEY=VALUE   change a setting before the run; repeatable; saved at the\n"
           "                    end of the run. Keys (case does not matter):\n"
           "                    Language=english|chinese;\n"
           "                    SIPLocalPort=PORT, RTPLocalPortBase=PORT (0..65535;\n"
           "                    the component refuses 0);\n"
           "                    EnableEncrypt=0|1 (not supported: always refused);\n"
           "                    EnableIPv6=0|1.\n"
           "                    A refused value ends the program before anything starts.\n"
           "  --reset           apply the component's reset values (before any --set):\n"
           "                    Chinese, 5060, 10500, then encryption, which is refused,\n"
           "                    so IPv6 stays. One way: the language stays Chinese\n"
           "                    (Language=english is refused after it) and the end of\n"
           "                    the run saves it; only editing or removing the file\n"
           "                    brings English back\n"
           "  --show            print the settings and exit; nothing is started or saved\n"
           "  --quiet           print the timer reports only\n"
           "  --json            print one JSON object per line for each event\n"
           "  -h, --help        print this text\n"
           "  --version         print the version, and the component's (GetVersion)\n"
           "\n"
           "The component's own trace lines go to stderr.\n"
           "\n"
           "Exit status:\n"
           "  0  done (also when ended by Ctrl-C)\n"
           "  1  the run failed (a refused setting, a settings file that cannot be read\n"
           "     or written)\n"
           "  2  the component or its export GetBaseMgrService is missing\n"
           "  3  a bad command line\n"
           "\n"
           "Examples:\n"
           "  basemgr-host                          the typical run, 5 s, a report a second\n"
           "  basemgr-host --seconds 2 --interval 250\n"
           "                                        a report every 250 ms, for 2 s\n"
           "  basemgr-host --set SIPLocalPort=5070 --set Language=chinese\n"
           "                                        change two settings, run, save them\n"
           "  basemgr-host --settings ./test.ini --show\n"
           "                                        print a file's settings, start nothing\n"
           "  basemgr-host --reset --seconds 0      reset and save the settings\n"
           "  basemgr-host --json --quiet --seconds 3 > reports.jsonl\n"
           "                                        the timer reports as JSON lines\n";
}
