// SPDX-License-Identifier: MIT
// Text conversion for people's eyes: the component's Chinese texts are GBK.
#ifndef OS_TEXTENCODING_H
#define OS_TEXTENCODING_H

#include <string>

namespace os {

// GBK (code page 936) to UTF-8. ASCII passes unchanged; a byte sequence that
// is not valid GBK is shown as \xNN escapes, never dropped.
std::string GbkToUtf8(const std::string& gbk);

}  // namespace os

#endif
