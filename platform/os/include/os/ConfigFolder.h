// SPDX-License-Identifier: MIT
// Where the user's programs keep their settings.
#ifndef OS_CONFIGFOLDER_H
#define OS_CONFIGFOLDER_H

#include <string>

namespace os {

// The user's configuration folder, with a trailing separator: on POSIX
// $XDG_CONFIG_HOME (when absolute) or ~/.config, on Windows %APPDATA%.
// Empty when it cannot be told.
std::string UserConfigFolder();

}  // namespace os

#endif
