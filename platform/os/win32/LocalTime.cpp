// SPDX-License-Identifier: MIT
#include "os/LocalTime.h"

namespace os {

bool ToLocalTime(std::time_t moment, std::tm& local) {
    std::tm converted{};
    if (localtime_s(&converted, &moment) != 0) return false;
    local = converted;
    return true;
}

}  // namespace os
