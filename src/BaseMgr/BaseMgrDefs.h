// SPDX-License-Identifier: MIT
#ifndef BASEMGR_BASEMGRDEFS_H
#define BASEMGR_BASEMGRDEFS_H

// Definitions shared by the component's sources. The catalog's tables are
// declared in its public header and defined once, in the catalog library, so
// every includer sees the same objects.
#include "MessageCatalog.h"

#endif  // BASEMGR_BASEMGRDEFS_H
