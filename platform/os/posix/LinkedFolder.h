// SPDX-License-Identifier: MIT
// The folder that a path's file lies in, reached one name at a time so that
// every link on the way is judged before it is followed.
#ifndef OS_POSIX_LINKEDFOLDER_H
#define OS_POSIX_LINKEDFOLDER_H

#include <string>

#include "os/LinkTarget.h"

namespace os {

// Follows path to the file it names, every link on the way included (in the
// folders, in the file's own place, inside link targets, relative or
// absolute, at most 40 of them), and opens that file's folder for reading
// into folder (close-on-exec), with the file's name there in name. A link in
// a sticky folder that everyone may write is followed only when it is the
// effective user's or the folder owner's: kForeignLink otherwise, whatever
// the system is configured to do. The file itself may be missing (a new file,
// or a dangling link's target). The kernel's own links (procfs: /proc/PID/root,
// /proc/PID/fd/N, reached also from /dev/fd/N and /dev/stdin) are stepped
// through as the kernel steps, never walked by their text; when the file's
// own name is one, systemLink is set, and name is that link in folder: the
// file is what opening through it gives. On anything but kResolved nothing is
// left open and errno tells the system's reason where there is one.
LinkResolution OpenLinkedFolder(const std::string& path, int& folder, std::string& name, bool& systemLink);

// Opens path in one call when no name on it is a link (openat2 with
// RESOLVE_NO_SYMLINKS). -1 with errno ELOOP when one is, and with ENOSYS
// where the call is missing or refused: the caller then goes name by name.
int OpenWithoutLinks(const std::string& path, int flags);

}  // namespace os

#endif
