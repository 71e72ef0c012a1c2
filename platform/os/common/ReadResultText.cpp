// SPDX-License-Identifier: MIT
#include "os/WholeFile.h"

namespace os {

const char* DescribeReadResult(FileReadResult result) {
    switch (result) {
        case FileReadResult::kRead: return "read";
        case FileReadResult::kMissing: return "no such file";
        case FileReadResult::kFailed: return "read error";
        case FileReadResult::kDenied: return "permission denied";
        case FileReadResult::kNotRegular: return "not a regular file";
        case FileReadResult::kTooLarge: return "too large";
        case FileReadResult::kNoMemory: return "out of memory";
    }
    // Reached by a value outside the cases above, so the result is never null.
    return "read error";
}

}  // namespace os
