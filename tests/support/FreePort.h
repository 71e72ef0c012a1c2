// SPDX-License-Identifier: MIT
// A port to start a SIP port search from, away from the default range that
// other tests running beside this one search from: a port found free and
// taken between one test's search and its bind would fail that start.
#ifndef TESTS_SUPPORT_FREEPORT_H
#define TESTS_SUPPORT_FREEPORT_H

// A UDP port that was free a moment ago (the system's choice, held and
// released); -1 when no socket could be bound.
int RecentlyFreePort();

#endif
