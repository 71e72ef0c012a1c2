// SPDX-License-Identifier: MIT
// The program's exit status.
#ifndef BASEMGR_HOST_EXITCODE_H
#define BASEMGR_HOST_EXITCODE_H

enum ExitCode {
    kExitDone = 0,         // also when a signal ended the run early
    kExitRunFailed = 1,    // a refused setting, an unusable settings file, no service object
    kExitNoComponent = 2,  // the library or its export is missing
    kExitBadCommandLine = 3,
};

#endif
