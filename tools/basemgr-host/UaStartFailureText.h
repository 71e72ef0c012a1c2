// SPDX-License-Identifier: MIT
// The catalog's text for a user agent that did not start, for people.
#ifndef BASEMGR_HOST_UASTARTFAILURETEXT_H
#define BASEMGR_HOST_UASTARTFAILURETEXT_H

#include <string>

// In English for language 1, in Simplified Chinese for any other language;
// UTF-8.
std::string UaStartFailureText(int language);

#endif
