// SPDX-License-Identifier: MIT
// The number in a settings-file value, read as atoi reads it: leading white
// space skipped, an optional sign, decimal digits up to the first non-digit;
// no digits gives 0. A number outside the signed 32-bit range has no value.
#ifndef BASEMGR_SETTINGNUMBER_H
#define BASEMGR_SETTINGNUMBER_H

#include <string>

// True with number set; false (number untouched) when out of range.
bool ParseSettingNumber(const std::string& text, int& number);

#endif
