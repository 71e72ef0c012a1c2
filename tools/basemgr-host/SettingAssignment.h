// SPDX-License-Identifier: MIT
// --set KEY=VALUE on the five settings of the settings-key table, and the
// settings as the getters report them.
#ifndef BASEMGR_HOST_SETTINGASSIGNMENT_H
#define BASEMGR_HOST_SETTINGASSIGNMENT_H

#include <string>

#include "SettingKeys.h"

class IBaseMgrSettings;
class JsonObject;

// One --set: the key, the value to hand to the setter, and the text as typed.
struct SettingAssignment {
    const SettingKey* key;
    int value;
    std::string text;
};

// Keys are matched ignoring case; values are checked before anything is
// loaded: Language english|chinese, numbers in the key's range (ports
// 0..65535, where 0 reaches the component, which refuses it; switches 0|1).
// On failure, error says why.
bool ParseSettingAssignment(const std::string& text, SettingAssignment& assignment, std::string& error);

// What the setter answered and, when the value did not take, why.
struct SetterOutcome {
    int result;
    bool accepted;
    std::string reason;
};

SetterOutcome ApplySetting(IBaseMgrSettings& settings, const SettingAssignment& assignment);

// "Language=english SIPLocalPort=5060 ...", every key in the table's order,
// and the same as JSON fields.
std::string DescribeSettings(IBaseMgrSettings& settings, JsonObject& fields);

#endif
