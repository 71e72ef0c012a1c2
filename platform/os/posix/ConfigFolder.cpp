// SPDX-License-Identifier: MIT
#include "os/ConfigFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace os {

namespace {

std::string WithSeparator(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return home;
    // No HOME (a service, a stripped environment): ask the user database.
    const passwd* entry = getpwuid(getuid());
    if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] != '\0') return entry->pw_dir;
    return std::string();
}

}  // namespace

std::string UserConfigFolder() {
    try {
        // A relative XDG_CONFIG_HOME is to be ignored, as if unset.
        const char* xdg = std::getenv("XDG_CONFIG_HOME");
        if (xdg != nullptr && xdg[0] == '/') return WithSeparator(xdg);
        const std::string home = HomeFolder();
        if (home.empty()) return std::string();
        return WithSeparator(home) + ".config/";
    } catch (...) {
        return std::string();  // out of memory
    }
}

}  // namespace os
