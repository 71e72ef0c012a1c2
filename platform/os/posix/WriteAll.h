// SPDX-License-Identifier: MIT
// Every byte of a buffer written to a descriptor, as the replaces write their
// temporary files.
#ifndef OS_POSIX_WRITEALL_H
#define OS_POSIX_WRITEALL_H

#include <cerrno>
#include <cstddef>
#include <string>

#include <unistd.h>

namespace os {

// A write may take part of the buffer or be interrupted by a signal: go on
// until all of it is written. False on any other failure (errno says which).
inline bool WriteAll(int fd, const std::string& contents) {
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t written = write(fd, contents.data() + done, contents.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace os

#endif
