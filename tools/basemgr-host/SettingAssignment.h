// SPDX-License-Identifier: MIT
// The five settings by the names of the settings file, and --set KEY=VALUE.
#ifndef BASEMGR_HOST_SETTINGASSIGNMENT_H
#define BASEMGR_HOST_SETTINGASSIGNMENT_H

#include <string>

class IBaseMgrSettings;

enum class SettingKey { Language, SIPLocalPort, RTPLocalPortBase, EnableEncrypt, EnableIPv6 };

// "Language", "SIPLocalPort", ... as in the settings file.
const char* SettingKeyName(SettingKey key);

// One --set: the key, the value to hand to the setter, and the text as typed.
struct SettingAssignment {
    SettingKey key;
    int value;
    std::string text;
};

// Keys are matched ignoring case; values are checked before anything is
// loaded: Language english|chinese, ports 0..65535 (0 reaches the component,
// which refuses it), switches 0|1. On failure, error says why.
bool ParseSettingAssignment(const std::string& text, SettingAssignment& assignment, std::string& error);

// What the setter answered and, when the value did not take, why.
struct SetterOutcome {
    int result;
    bool accepted;
    std::string reason;
};

SetterOutcome ApplySetting(IBaseMgrSettings& settings, const SettingAssignment& assignment);

// The five settings as the getters report them.
struct SettingsSnapshot {
    int language;
    int sipLocalPort;
    int rtpLocalPortBase;
    int enableEncrypt;
    int enableIPv6;
};

SettingsSnapshot ReadSettings(IBaseMgrSettings& settings);

// "english" for 1, "chinese" for any other language, as the settings file says.
const char* LanguageName(int language);

#endif
