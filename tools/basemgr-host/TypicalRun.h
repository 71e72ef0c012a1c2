// SPDX-License-Identifier: MIT
// What a host does with the component, from taking the service to releasing
// it, each step reported as it is taken.
#ifndef BASEMGR_HOST_TYPICALRUN_H
#define BASEMGR_HOST_TYPICALRUN_H

#include <string>

#include "CommandLine.h"
#include "IBaseMgrService.h"
#include "Reporter.h"

// settingsFile has been checked: readable when settingsFileExists, and
// writable unless options.show. Returns the exit status.
int RunTypical(GetBaseMgrServiceFn entry, const Options& options, const std::string& settingsFile,
               bool settingsFileExists, Reporter& reporter);

#endif
