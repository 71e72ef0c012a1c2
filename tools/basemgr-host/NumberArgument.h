// SPDX-License-Identifier: MIT
// Whole numbers typed by the user.
#ifndef BASEMGR_HOST_NUMBERARGUMENT_H
#define BASEMGR_HOST_NUMBERARGUMENT_H

#include <string>

// Decimal digits with an optional leading '-', nothing else (no blanks, no
// "+", no "0x"), within [min, max]. On failure, error says why.
bool ParseNumberArgument(const std::string& text, long long min, long long max, int& value, std::string& error);

#endif
