// SPDX-License-Identifier: MIT
// The program's command line.
#ifndef BASEMGR_HOST_COMMANDLINE_H
#define BASEMGR_HOST_COMMANDLINE_H

#include <string>
#include <vector>

#include "SettingAssignment.h"

struct Options {
    std::string library;       // empty: the component next to the program
    std::string settingsFile;  // empty: basemgr.ini in the user's configuration folder
    int intervalMs = 1000;
    int seconds = 5;
    std::vector<SettingAssignment> assignments;  // in command-line order
    bool reset = false;
    bool show = false;
    bool quiet = false;
    bool json = false;
    bool help = false;
    bool version = false;
};

// Reads every argument after the program name. Values go after a blank or an
// "=" ("--seconds 3", "--seconds=3"). On failure, error says what is wrong.
bool ParseCommandLine(const std::vector<std::string>& arguments, Options& options, std::string& error);

// The --help text; defaultSettingsFile is shown as the default of --settings.
std::string UsageText(const std::string& defaultSettingsFile);

#endif
