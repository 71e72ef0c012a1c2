// SPDX-License-Identifier: MIT
// The five settings, each described once: its key in the settings file, how
// its value is written there and read back, what ResetSettings gives it, the
// interface's getter and setter that reach it, and what the host program's
// --set takes for it. The component's load, save and reset and the host
// program's --set and --show all run from this table, in its order; a new
// setting is a row here and its getter and setter in IBaseMgrSettings.
#ifndef BASEMGR_SETTINGKEYS_H
#define BASEMGR_SETTINGKEYS_H

#include <cstddef>

#include "IBaseMgrSettings.h"

// The section of the settings file that holds the keys.
inline constexpr char kSettingsSection[] = "BaseMgrSetting";

// The language's two values as the settings file and the host program spell
// them: 1 is English, every other value is Chinese (and a reset or a Chinese
// choice stores 0). Read back, exactly "english" is 1 and any other text 0.
inline constexpr int kLanguageEnglish = 1;
inline constexpr int kLanguageChinese = 0;
inline constexpr char kEnglishName[] = "english";
inline constexpr char kChineseName[] = "chinese";

inline const char* LanguageName(int language) { return language == kLanguageEnglish ? kEnglishName : kChineseName; }

enum class SettingForm {
    kLanguage,  // written as its name (LanguageName), through the text form of SetValue
    kNumber,    // written as a decimal integer; read back as atoi reads, a number that does not fit not applied
};

struct SettingKey {
    const char* name;  // the key, and the name --set and --show use
    SettingForm form;
    // What ResetSettings applies; a reset goes row by row and stops at the
    // first value the setter refuses.
    int resetValue;
    // A load applies the value only when the key was read, or, when true,
    // applies 0 when it was not (or its number does not fit).
    bool zeroWhenUnread;
    int (IBaseMgrSettings::*get)();
    int (IBaseMgrSettings::*set)(int);
    // The numbers --set takes (a kNumber row); the setter may still refuse one.
    int least;
    int most;
    // The host program's word for a value the setter refused.
    const char* refusal;
};

inline constexpr SettingKey kSettingKeys[] = {
    {"Language", SettingForm::kLanguage, kLanguageChinese, false, &IBaseMgrSettings::GetLanguage,
     &IBaseMgrSettings::SetLanguage, 0, 0, "the component refused it"},
    {"SIPLocalPort", SettingForm::kNumber, 5060, false, &IBaseMgrSettings::GetSIPLocalPort,
     &IBaseMgrSettings::SetSIPLocalPort, 0, 65535, "the component refuses port 0"},
    {"RTPLocalPortBase", SettingForm::kNumber, 10500, false, &IBaseMgrSettings::GetRTPLocalPortBase,
     &IBaseMgrSettings::SetRTPLocalPortBase, 0, 65535, "the component refuses port 0"},
    // Always refused: a reset stops here, so EnableIPv6 keeps its value.
    {"EnableEncrypt", SettingForm::kNumber, 1, false, &IBaseMgrSettings::GetEnableEncrypt,
     &IBaseMgrSettings::SetEnableEncrypt, 0, 1, "the component does not support encryption and refuses every value"},
    // A file without the key switches IPv6 off.
    {"EnableIPv6", SettingForm::kNumber, 1, true, &IBaseMgrSettings::GetEnableIPv6, &IBaseMgrSettings::SetEnableIPv6, 0,
     1, "the component refused it"},
};

inline constexpr std::size_t kSettingKeyCount = sizeof kSettingKeys / sizeof kSettingKeys[0];

#endif
