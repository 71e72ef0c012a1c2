// SPDX-License-Identifier: MIT
// A folder for the user's own files.
#ifndef OS_PRIVATEFOLDER_H
#define OS_PRIVATEFOLDER_H

#include <string>

namespace os {

// Creates the folder at path, whose parent must exist, for the current user
// alone: on POSIX mode 0700 whatever the umask; on Windows it takes the
// access of its parent (the user's profile for the configuration folder).
// 0 when created, 1 when something already exists at path (left as it is),
// -1 on failure with the system's reason in reason.
int CreatePrivateFolder(const std::string& path, std::string& reason);

}  // namespace os

#endif
