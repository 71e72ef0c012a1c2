// SPDX-License-Identifier: MIT
// Searching for free local ports, by binding real sockets on all interfaces.
//
// A probe socket is closed again at once and never asks for address reuse, so
// a port that another socket or process holds counts as taken. A port found
// is free only at the moment of the probe: the caller binds it right after.
// Ports outside 1..65535 are never probed.
#ifndef COMMONELEMENT_PORTFINDER_H
#define COMMONELEMENT_PORTFINDER_H

#include "CommonElementExport.h"

OS_OWN_NAMES_BEGIN

// Tries base, base+1, ... (count ports in all) and returns 0 with port set to
// the first one on which both a UDP and a TCP socket can be bound (SIP listens
// on both). -1 when none; port is then left alone.
COMMONELEMENT_API int findUsablePort(int base, int count, int& port);

// Tries count candidate pairs base, base+2, base+4, ...; a candidate p is
// usable when p and p+1 can both be bound for UDP (RTP and RTCP). Candidates
// step by two so that no two of them share a port. Returns 0 with port set to
// p of the first usable pair, or -1 with port left alone.
COMMONELEMENT_API int findUsablePortPair(int base, int count, int& port);

OS_OWN_NAMES_END

#endif
