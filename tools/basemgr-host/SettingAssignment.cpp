// SPDX-License-Identifier: MIT
#include "SettingAssignment.h"

#include <cctype>
#include <cstddef>

#include "IBaseMgrSettings.h"
#include "JsonObject.h"
#include "NumberArgument.h"

namespace {

// The casts to unsigned char are required: tolower is undefined for negative values other than
// EOF.
bool SameIgnoringCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    // Both strings must end together, otherwise "Lang" would match "Language".
    return i == a.size() && b[i] == '\0';
}

std::string KnownKeys() {
    std::string keys;
    for (const SettingKey& key : kSettingKeys) {
        if (!keys.empty()) keys += ", ";
        keys += key.name;
    }
    return keys;
}

}  // namespace

bool ParseSettingAssignment(const std::string& text, SettingAssignment& assignment, std::string& error) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) {
        error = "--set needs KEY=VALUE, got \"" + text + "\"";
        return false;
    }
    const std::string name = text.substr(0, equals);
    const std::string value = text.substr(equals + 1);
    const SettingKey* found = nullptr;
    for (const SettingKey& key : kSettingKeys)
        if (SameIgnoringCase(name, key.name)) found = &key;
    if (found == nullptr) {
        error = "unknown setting \"" + name + "\"; the settings are " + KnownKeys();
        return false;
    }
    assignment.key = found;
    assignment.text = std::string(found->name) + "=" + value;
    if (found->form == SettingForm::kLanguage) {
        if (SameIgnoringCase(value, kEnglishName))
            assignment.value = kLanguageEnglish;
        else if (SameIgnoringCase(value, kChineseName))
            assignment.value = kLanguageChinese;
        else {
            error = std::string(found->name) + ": \"" + value + "\" is not a language; expected " + kEnglishName +
                    " or " + kChineseName;
            return false;
        }
        return true;
    }
    std::string why;
    if (ParseNumberArgument(value, found->least, found->most, assignment.value, why)) return true;
    error = std::string(found->name) + ": " + why;
    return false;
}

SetterOutcome ApplySetting(IBaseMgrSettings& settings, const SettingAssignment& assignment) {
    const SettingKey& key = *assignment.key;
    const int result = (settings.*key.set)(assignment.value);
    if (key.form == SettingForm::kLanguage) {
        // 1 is "nothing done": fine when the language is English already.
        if (result == -1) return {result, false, key.refusal};
        const bool nowEnglish = (settings.*key.get)() == kLanguageEnglish;
        if (nowEnglish == (assignment.value == kLanguageEnglish)) return {result, true, std::string()};
        return {result, false,
                std::string("the component cannot switch back to English once Chinese is set; "
                            "the language stays ") +
                    kChineseName};
    }
    return {result, result == 0, result == 0 ? std::string() : key.refusal};
}

std::string DescribeSettings(IBaseMgrSettings& settings, JsonObject& fields) {
    std::string text;
    for (const SettingKey& key : kSettingKeys) {
        const int value = (settings.*key.get)();
        if (!text.empty()) text += ' ';
        text += std::string(key.name) + "=";
        if (key.form == SettingForm::kLanguage) {
            text += LanguageName(value);
            fields.Add(key.name, LanguageName(value));
        } else {
            text += std::to_string(value);
            fields.Add(key.name, value);
        }
    }
    return text;
}
