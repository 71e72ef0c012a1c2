// SPDX-License-Identifier: MIT
// The user agent's trace messages of module "UA". Their Chinese texts are
// stored GBK-encoded (UserAgentMessages.cpp is compiled with a GBK execution
// charset; its source stays UTF-8).
#ifndef BASEMGR_USERAGENTMESSAGES_H
#define BASEMGR_USERAGENTMESSAGES_H

extern const char kSipPortSearchFailedMessage[];
// The first media port search starts at 10500; the text is the one operators know.
extern const char kFirstMediaPortSearchFailedMessage[];
extern const char kSecondMediaPortSearchFailedMessage[];

#endif
