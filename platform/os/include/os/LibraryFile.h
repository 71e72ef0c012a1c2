// SPDX-License-Identifier: MIT
// Whether a library's file is there at all: tells a missing library from one
// that is there but does not load, for a failure's reason.
#ifndef OS_LIBRARYFILE_H
#define OS_LIBRARYFILE_H

#include <string>

namespace os {

// True when the system says there is no such file (or no such folder on the
// way); false when something is there, or the answer is another error.
bool LibraryFileIsMissing(const std::string& path);

}  // namespace os

#endif
