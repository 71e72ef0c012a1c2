// SPDX-License-Identifier: MIT
#ifndef ZORLIXTHREAD_EXPORT_H
#define ZORLIXTHREAD_EXPORT_H
#include "os/Export.h"
#if defined(ZORLIXTHREAD_BUILD)
// Taken when the library itself is built; code using it gets OS_IMPORT.
#define ZORLIXTHREAD_API OS_EXPORT
#else
#define ZORLIXTHREAD_API OS_IMPORT
#endif
#endif
