// SPDX-License-Identifier: MIT
#include "SettingAssignment.h"

#include <cctype>
#include <cstddef>

#include "IBaseMgrSettings.h"
#include "NumberArgument.h"

namespace {

const SettingKey kKeys[] = {SettingKey::Language, SettingKey::SIPLocalPort, SettingKey::RTPLocalPortBase,
                            SettingKey::EnableEncrypt, SettingKey::EnableIPv6};

bool SameIgnoringCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return i == a.size() && b[i] == '\0';
}

std::string KnownKeys() {
    std::string keys;
    for (const SettingKey key : kKeys) {
        if (!keys.empty()) keys += ", ";
        keys += SettingKeyName(key);
    }
    return keys;
}

}  // namespace

const char* SettingKeyName(SettingKey key) {
    switch (key) {
        case SettingKey::Language: return "Language";
        case SettingKey::SIPLocalPort: return "SIPLocalPort";
        case SettingKey::RTPLocalPortBase: return "RTPLocalPortBase";
        case SettingKey::EnableEncrypt: return "EnableEncrypt";
        case SettingKey::EnableIPv6: return "EnableIPv6";
    }
    return "?";
}

const char* LanguageName(int language) { return language == 1 ? "english" : "chinese"; }

bool ParseSettingAssignment(const std::string& text, SettingAssignment& assignment, std::string& error) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) {
        error = "--set needs KEY=VALUE, got \"" + text + "\"";
        return false;
    }
    const std::string name = text.substr(0, equals);
    const std::string value = text.substr(equals + 1);
    const SettingKey* found = nullptr;
    for (const SettingKey& key : kKeys)
        if (SameIgnoringCase(name, SettingKeyName(key))) found = &key;
    if (found == nullptr) {
        error = "unknown setting \"" + name + "\"; the settings are " + KnownKeys();
        return false;
    }
    assignment.key = *found;
    assignment.text = std::string(SettingKeyName(*found)) + "=" + value;
    std::string why;
    switch (*found) {
        case SettingKey::Language:
            if (SameIgnoringCase(value, "english"))
                assignment.value = 1;
            else if (SameIgnoringCase(value, "chinese"))
                assignment.value = 0;
            else {
                error = "Language: \"" + value + "\" is not a language; expected english or chinese";
                return false;
            }
            return true;
        case SettingKey::SIPLocalPort:
        case SettingKey::RTPLocalPortBase:
            if (ParseNumberArgument(value, 0, 65535, assignment.value, why)) return true;
            break;
        case SettingKey::EnableEncrypt:
        case SettingKey::EnableIPv6:
            if (ParseNumberArgument(value, 0, 1, assignment.value, why)) return true;
            break;
    }
    error = std::string(SettingKeyName(*found)) + ": " + why;
    return false;
}

SetterOutcome ApplySetting(IBaseMgrSettings& settings, const SettingAssignment& assignment) {
    switch (assignment.key) {
        case SettingKey::Language: {
            const int result = settings.SetLanguage(assignment.value);
            // 1 is "nothing done": fine when the language is English already.
            if (result == -1) return {result, false, "the component refused it"};
            const bool nowEnglish = settings.GetLanguage() == 1;
            if (nowEnglish == (assignment.value == 1)) return {result, true, std::string()};
            return {result, false,
                    "the component cannot switch back to English once Chinese is set; "
                    "the language stays chinese"};
        }
        case SettingKey::SIPLocalPort: {
            const int result = settings.SetSIPLocalPort(assignment.value);
            return {result, result == 0, result == 0 ? std::string() : "the component refuses port 0"};
        }
        case SettingKey::RTPLocalPortBase: {
            const int result = settings.SetRTPLocalPortBase(assignment.value);
            return {result, result == 0, result == 0 ? std::string() : "the component refuses port 0"};
        }
        case SettingKey::EnableEncrypt: {
            const int result = settings.SetEnableEncrypt(assignment.value);
            return {result, result == 0,
                    result == 0 ? std::string() : "the component does not support encryption and refuses every value"};
        }
        case SettingKey::EnableIPv6: {
            const int result = settings.SetEnableIPv6(assignment.value);
            return {result, result == 0, result == 0 ? std::string() : "the component refused it"};
        }
    }
    return {-1, false, "unknown setting"};
}

SettingsSnapshot ReadSettings(IBaseMgrSettings& settings) {
    return {settings.GetLanguage(), settings.GetSIPLocalPort(), settings.GetRTPLocalPortBase(),
            settings.GetEnableEncrypt(), settings.GetEnableIPv6()};
}
