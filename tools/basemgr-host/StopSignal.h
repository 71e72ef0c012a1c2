// SPDX-License-Identifier: MIT
// Ctrl-C (SIGINT) and SIGTERM end the run early: the handler only notes the
// signal; the run looks at the note and takes everything down in order.
#ifndef BASEMGR_HOST_STOPSIGNAL_H
#define BASEMGR_HOST_STOPSIGNAL_H

// From here on, the first SIGINT or SIGTERM is noted; a second one ends the
// program at once, as without a handler.
void CatchStopSignals();

// The signal noted, or 0.
int StopSignalReceived();

// "SIGINT", "SIGTERM" or "a signal".
const char* StopSignalName(int signal);

#endif
