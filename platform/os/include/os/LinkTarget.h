// Where a path really leads: the file that writing through it must replace.
#ifndef OS_LINKTARGET_H
#define OS_LINKTARGET_H

#include <string>

namespace os {

// Follows path while it is a symbolic link, through chains, and fills target
// with the last path reached: a file, a missing name (the target of a
// dangling link) or path itself when it is no link. Relative links count from
// the folder of the link. False for a loop, a chain too long or a link that
// cannot be read; target is then left alone.
bool ResolveLinkTarget(const std::string& path, std::string& target);

}  // namespace os

#endif
