#include "BaseMgrSettingsImpl.h"

#include <cstddef>
#include <new>
#include <string>

#include "CiMORVError.h"
#include "SettingFile.h"
#include "SettingNumber.h"
#include "Settings.h"
#include "Trace.h"
#include "os/EscapedText.h"

namespace {

// The singleton; changed only by instance() and destroy(), under the component mutex.
CBaseMgrSettingsImpl* theSettings = nullptr;

const char kSection[] = "BaseMgrSetting";
const char kEnglish[] = "english";
const char kChinese[] = "chinese";

constexpr int kLanguageEnglish = 1;
constexpr int kDefaultLanguage = 0;
constexpr int kDefaultSipPort = 5060;
constexpr int kDefaultRtpPortBase = 10500;
constexpr int kDefaultEncrypt = 1;
constexpr int kDefaultIPv6 = 1;

bool LanguageOf(const std::string& text, int& language) {
    language = text == kEnglish ? kLanguageEnglish : 0;
    return true;
}

bool NumberOf(const std::string& text, int& number) { return ParseSettingNumber(text, number); }

// A number that does not fit counts as 0, as an empty text does.
bool NumberOrZero(const std::string& text, int& number) {
    if (!ParseSettingNumber(text, number)) number = 0;
    return true;
}

// How LoadSettings applies each key, in this order.
struct LoadedKey {
    const char* key;
    // The setter's argument from the text read; false: nothing is applied.
    bool (*convert)(const std::string& text, int& value);
    int (CBaseMgrSettingsImpl::*apply)(int);
    // Applied, from an empty text, even when the key cannot be read.
    bool appliedWhenUnread;
};

const LoadedKey kLoadedKeys[] = {
    {"Language", &LanguageOf, &CBaseMgrSettingsImpl::SetLanguage, false},
    {"SIPLocalPort", &NumberOf, &CBaseMgrSettingsImpl::SetSIPLocalPort, false},
    {"RTPLocalPortBase", &NumberOf, &CBaseMgrSettingsImpl::SetRTPLocalPortBase, false},
    {"EnableEncrypt", &NumberOf, &CBaseMgrSettingsImpl::SetEnableEncrypt, false},
    // A missing (or unreadable) value switches IPv6 off.
    {"EnableIPv6", &NumberOrZero, &CBaseMgrSettingsImpl::SetEnableIPv6, true},
};
constexpr std::size_t kLoadedKeyCount = sizeof kLoadedKeys / sizeof kLoadedKeys[0];

// One trace line naming the file and why it could not be used. The name is
// the host's (or its user's) text: escaped, so that it cannot end the line.
void TraceFileFailure(const char* what, const char* fileName, const char* reason) {
    try {
        std::string message = what;
        os::AppendEscaped(message, fileName);
        message += ": ";
        os::AppendEscaped(message, reason);
        message += "!";
        BASEMGR_TRACE(1, "BaseMgrSettingsImpl", message.c_str());
    } catch (...) {
        BASEMGR_TRACE(1, "BaseMgrSettingsImpl", what);  // no memory for the whole line
    }
}

}  // namespace

CBaseMgrSettingsImpl* CBaseMgrSettingsImpl::instance() {
    if (theSettings == nullptr) theSettings = new (std::nothrow) CBaseMgrSettingsImpl();
    return theSettings;
}

void CBaseMgrSettingsImpl::destroy() {
    if (theSettings == nullptr) return;
    delete theSettings;
    theSettings = nullptr;
}

CBaseMgrSettingsImpl::~CBaseMgrSettingsImpl() {
    CSettings::Destroy();
    CSettingFileImpl::destroy();
    settingFile_ = nullptr;
}

int CBaseMgrSettingsImpl::ResetSettings() {
    // Through the object's own setters, so each setter's rules hold; stops at
    // the first refusal (encryption, which is never enabled).
    if (SetLanguage(kDefaultLanguage) != 0 || SetSIPLocalPort(kDefaultSipPort) != 0 ||
        SetRTPLocalPortBase(kDefaultRtpPortBase) != 0 || SetEnableEncrypt(kDefaultEncrypt) != 0 ||
        SetEnableIPv6(kDefaultIPv6) != 0) {
        BASEMGR_TRACE(1, "BaseMgrSettingsImpl", "Can not ResetSettings!");
        return -1;
    }
    return 0;
}

bool CBaseMgrSettingsImpl::ObtainSettingFile() {
    // Obtained anew for each save and load; null is kept too.
    settingFile_ = CSettingFileImpl::instance();
    if (settingFile_ != nullptr) return true;
    BASEMGR_TRACE(0, "SettingFileService",
                  "Can not get settings inferface: make sure SettingFileService.dll is exist!");
    return false;
}

int CBaseMgrSettingsImpl::SaveSettings(const char* fileName) {
    if (fileName == nullptr || !ObtainSettingFile()) return -1;
    try {
        settingFile_->SetFileName(fileName);
        // One batch: the five keys reach the file together in one replace, or
        // none of them does.
        CSettingFileBatch batch(*settingFile_, CSettingFileImpl::BatchMode::kWrite);
        if (!batch.Begun()) {
            // A file that is there but cannot be read is left alone: writing
            // the defaults over it would lose what it holds.
            TraceFileFailure("Can not save settings to ", fileName, settingFile_->FailureReason());
            return -1;
        }
        // Every key is visited even after a failure; any failure keeps the
        // whole batch from the file.
        bool stored =
            settingFile_->SetValue(kSection, "Language", GetLanguage() == kLanguageEnglish ? kEnglish : kChinese);
        stored &= settingFile_->SetValue(kSection, "SIPLocalPort", GetSIPLocalPort());
        stored &= settingFile_->SetValue(kSection, "RTPLocalPortBase", GetRTPLocalPortBase());
        stored &= settingFile_->SetValue(kSection, "EnableEncrypt", GetEnableEncrypt());
        stored &= settingFile_->SetValue(kSection, "EnableIPv6", GetEnableIPv6());
        if (!stored) return -1;
        if (batch.Commit()) return 0;
        TraceFileFailure("Can not save settings to ", fileName, settingFile_->FailureReason());
        return -1;
    } catch (...) {
        return -1;  // out of memory building a key or value; the batch writes nothing
    }
}

int CBaseMgrSettingsImpl::LoadSettings(const char* fileName) {
    if (fileName == nullptr || !ObtainSettingFile()) return -1;
    try {
        settingFile_->SetFileName(fileName);
        std::string texts[kLoadedKeyCount];
        bool read[kLoadedKeyCount] = {};
        {
            // One snapshot, so that the five values come from one version of
            // the file, read once.
            CSettingFileBatch batch(*settingFile_, CSettingFileImpl::BatchMode::kRead);
            if (!batch.Begun()) {
                // There but unreadable (or no memory): no setting changes, so
                // that a later save cannot write defaults over the stored values.
                TraceFileFailure("Can not load settings from ", fileName, settingFile_->FailureReason());
                return -1;
            }
            for (std::size_t k = 0; k < kLoadedKeyCount; ++k)
                read[k] = settingFile_->GetValue(kSection, kLoadedKeys[k].key, texts[k]);
        }
        for (std::size_t k = 0; k < kLoadedKeyCount; ++k) {
            const LoadedKey& each = kLoadedKeys[k];
            int value = 0;
            // A refused value (port 0, any encryption value) leaves its setting as it was.
            if ((read[k] || each.appliedWhenUnread) && each.convert(texts[k], value)) (this->*each.apply)(value);
        }
        return 0;
    } catch (...) {
        return -1;  // out of memory building a key or value
    }
}

int CBaseMgrSettingsImpl::SetLanguage(int language) {
    if (language == kLanguageEnglish) return 1;
    try {
        CiMORVError::instance()->SetLang("zh_CN");
    } catch (...) {
        // The error texts stay in their language; the setting itself still changes.
    }
    language_ = language;
    return 0;
}

int CBaseMgrSettingsImpl::GetLanguage() { return language_; }

int CBaseMgrSettingsImpl::SetSIPLocalPort(int port) {
    if (port == 0) return -1;
    CSettings::Instance()->SetSystemSIPPort(port);
    return 0;
}

int CBaseMgrSettingsImpl::GetSIPLocalPort() { return CSettings::Instance()->GetSystemSIPPort(0); }

int CBaseMgrSettingsImpl::SetRTPLocalPortBase(int port) {
    if (port == 0) return -1;
    CSettings::Instance()->SetSystemRTPStartPort(port);
    return 0;
}

int CBaseMgrSettingsImpl::GetRTPLocalPortBase() { return CSettings::Instance()->GetSystemRTPStartPort(0); }

int CBaseMgrSettingsImpl::SetEnableEncrypt(int /*enable*/) { return -1; }

int CBaseMgrSettingsImpl::GetEnableEncrypt() { return 0; }

int CBaseMgrSettingsImpl::SetEnableIPv6(int enable) {
    enableIPv6_ = enable;
    return 0;
}

int CBaseMgrSettingsImpl::GetEnableIPv6() { return enableIPv6_; }
