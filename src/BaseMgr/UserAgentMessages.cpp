// SPDX-License-Identifier: MIT
// Compiled with -fexec-charset=GBK: the literals below are stored as GBK.
#include "UserAgentMessages.h"

const char kSipPortSearchFailedMessage[] = "****** 从SIP基端口获取可用端口出错 ******";
const char kFirstMediaPortSearchFailedMessage[] = "****** 从105000基端口获取可用端口出错 ******";
const char kSecondMediaPortSearchFailedMessage[] = "****** 从10510基端口获取可用端口出错 ******";
