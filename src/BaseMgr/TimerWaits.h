// SPDX-License-Identifier: MIT
// How long the timer object waits for its thread when stopping it. The real
// bounds unless its creator gives others.
#ifndef BASEMGR_TIMERWAITS_H
#define BASEMGR_TIMERWAITS_H

#include <cstdint>

struct TimerWaits {
    // For the thread to leave its loop after a stop request: the grace an
    // OnTimer under way has before the thread is let go or ended.
    std::uint32_t stopGraceMs = 5000;
    // For an OnTimer under way to return once the table is retired, before
    // the thread is let go of inside it.
    std::uint32_t retireWaitMs = 250;
};

#endif
