// SPDX-License-Identifier: MIT
#ifndef COMMONELEMENT_EXPORT_H
#define COMMONELEMENT_EXPORT_H
#include "os/Export.h"
#if defined(COMMONELEMENT_BUILD)
#define COMMONELEMENT_API OS_EXPORT
#else
#define COMMONELEMENT_API OS_IMPORT
#endif
#endif
