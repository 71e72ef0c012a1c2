// SPDX-License-Identifier: MIT
#include "UaStartFailureText.h"

#include "MessageCatalog.h"
#include "os/TextEncoding.h"

namespace {
// "Starting UA service failure! Try again?"
constexpr int kUaStartFailureRow = 81;
}  // namespace

std::string UaStartFailureText(int language) {
    const MessageRow* table = language == 1 ? EnglishMessages : SimplifiedChineseMessages;
    return os::GbkToUtf8(table[kUaStartFailureRow].summary);
}
