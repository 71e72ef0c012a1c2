// SPDX-License-Identifier: MIT
// Where a path really leads: the file that writing through it must replace.
#ifndef OS_LINKTARGET_H
#define OS_LINKTARGET_H

#include <string>

namespace os {

enum class LinkResolution {
    kResolved,
    // A link in a folder that everyone may write but only owners may delete
    // from (a sticky, world-writable folder such as /tmp), owned neither by
    // this process's effective user nor by the folder's owner: someone else
    // may have planted it, so it is not followed (the rule the kernel applies
    // to such links, applied here whatever the system is configured to do).
    kForeignLink,
    kMissingFolder,  // a folder on the way does not exist (or is no folder)
    kFailed,         // a loop, a chain too long, a link or folder that cannot be read
    kNoMemory,
};

// Windows: follows path while it is a symbolic link, through chains, and fills target
// with the last path reached: a file, a missing name (the target of a
// dangling link) or path itself when it is no link. Relative links count from
// the folder of the link. On anything but kResolved target is left alone.
// (POSIX opens the file's folder instead, link by link: posix/LinkedFolder.h.)
LinkResolution ResolveLinkTarget(const std::string& path, std::string& target);

}  // namespace os

#endif
