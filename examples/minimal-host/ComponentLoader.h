// SPDX-License-Identifier: MIT
// Finds the component beside the program and loads it by full path, then
// finds its export, GetBaseMgrService.
#ifndef MINIMAL_HOST_COMPONENTLOADER_H
#define MINIMAL_HOST_COMPONENTLOADER_H

#include <string>

#include "IBaseMgrService.h"

// The full path of the component in this program's own folder (where the
// build copied BaseMgrService_RUNTIME_FILES), whatever the current folder
// is; empty, with the reason in error, when the program's path is unknown.
std::string ComponentBesideProgram(std::string& error);
// The full path of a file name, taken from the working folder when relative
// (the component wants full paths); empty, with the reason in error, when the
// working folder is unknown. In the ANSI code page on Windows, as the
// component takes settings file names.
std::string FullPathOf(const std::string& name, std::string& error);
// Null on failure, with the system's reason in error. The library stays
// loaded until UnloadComponent.
GetBaseMgrServiceFn LoadComponent(const std::string& path, std::string& error);
// Only after ReleaseTimerService and the last Release: the timer thread runs
// the component's code until then.
void UnloadComponent();

#endif
