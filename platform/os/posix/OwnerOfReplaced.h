// SPDX-License-Identifier: MIT
// A file that replaces another keeps the other's owner and group where it can.
#ifndef OS_POSIX_OWNEROFREPLACED_H
#define OS_POSIX_OWNEROFREPLACED_H

#include <sys/stat.h>
#include <unistd.h>

namespace os {

// Best effort: only a privileged writer can give the file back to its owner;
// any writer in the file's group can at least give it back to the group, so
// a file shared by a group stays shared. What cannot be given back stays the
// writer's.
inline void KeepOwnerOfReplaced(int fd, const struct stat& replaced) {
    if (replaced.st_uid == geteuid() && replaced.st_gid == getegid()) return;
    if (fchown(fd, replaced.st_uid, replaced.st_gid) == 0) return;
    static_cast<void>(fchown(fd, static_cast<uid_t>(-1), replaced.st_gid));
}

}  // namespace os

#endif
