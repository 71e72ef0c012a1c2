// Loads the component by full path and finds its export, GetBaseMgrService.
#ifndef MINIMAL_HOST_COMPONENTLOADER_H
#define MINIMAL_HOST_COMPONENTLOADER_H

#include <string>

#include "IBaseMgrService.h"

// Null on failure, with the system's reason in error. The library stays
// loaded until UnloadComponent.
GetBaseMgrServiceFn LoadComponent(const std::string& path, std::string& error);
// Only after ReleaseTimerService and the last Release: the timer thread runs
// the component's code until then.
void UnloadComponent();

#endif
