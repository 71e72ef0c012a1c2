// SPDX-License-Identifier: MIT
// A host with its own copy of the component loader (HostOwnLoader.cpp)
// already in the process: the component's loader must still find its own
// folder, and never call the host's entries or load what lies beside them.
#ifndef TESTS_HOST_HOSTOWNLOADER_H
#define TESTS_HOST_HOSTOWNLOADER_H

#include "IBaseMgrService.h"

// With the host's library loaded: StartUA 0, no call reaches the host's
// library (its count stays as calls() gave it), no decoy planted beside it
// ran, and StopUA 0.
void ExpectTheComponentsOwnLoader(IBaseMgrService* service, int (*calls)());

// The count of the host's library at HOST_OWN_LOADER, loaded already; null
// when it is not.
int (*HostLoaderCalls())();

#endif
