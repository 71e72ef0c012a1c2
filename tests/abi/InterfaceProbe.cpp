// SPDX-License-Identifier: MIT
// The host interfaces and the export, compiled from include/ alone, so that
// their ABI can be written down and compared with abidw/abidiff.
//
// Built with -femit-class-debug-always: the component itself never defines a
// class of ITimerCallback (hosts do), so its own debug information holds that
// interface only as a declaration, and its slots would go unchecked.
#include "IBaseMgrService.h"
#include "IBaseMgrSettings.h"
#include "ITimerCallback.h"
#include "ITimerService.h"

// The export as the component defines it: no arguments, C linkage.
extern "C" __attribute__((visibility("default"))) IBaseMgrService* GetBaseMgrService() { return nullptr; }
