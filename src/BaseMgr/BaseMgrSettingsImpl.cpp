#include "BaseMgrSettingsImpl.h"

#include <new>
#include <string>

#include "CiMORVError.h"
#include "SettingFile.h"
#include "SettingNumber.h"
#include "Settings.h"
#include "Trace.h"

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
    BASEMGR_TRACE(0, "SettingFileService", "Can not get settings inferface: make sure SettingFileService.dll is exist!");
    return false;
}

int CBaseMgrSettingsImpl::SaveSettings(const char* fileName) {
    if (fileName == nullptr || !ObtainSettingFile()) return -1;
    try {
        settingFile_->SetFileName(fileName);
        // Every key is visited even after a failure; the result tells whether
        // the file really holds all five.
        bool stored = settingFile_->SetValue(kSection, "Language",
                                             GetLanguage() == kLanguageEnglish ? kEnglish : kChinese);
        stored &= settingFile_->SetValue(kSection, "SIPLocalPort", GetSIPLocalPort());
        stored &= settingFile_->SetValue(kSection, "RTPLocalPortBase", GetRTPLocalPortBase());
        stored &= settingFile_->SetValue(kSection, "EnableEncrypt", GetEnableEncrypt());
        stored &= settingFile_->SetValue(kSection, "EnableIPv6", GetEnableIPv6());
        return stored ? 0 : -1;
    } catch (...) {
        return -1;  // out of memory building a key or value
    }
}

int CBaseMgrSettingsImpl::LoadSettings(const char* fileName) {
    if (fileName == nullptr || !ObtainSettingFile()) return -1;
    try {
        settingFile_->SetFileName(fileName);
        std::string text;
        int number = 0;
        if (settingFile_->GetValue(kSection, "Language", text)) SetLanguage(text == kEnglish ? 1 : 0);

        text.clear();
        if (settingFile_->GetValue(kSection, "SIPLocalPort", text) && ParseSettingNumber(text, number))
            SetSIPLocalPort(number);

        text.clear();
        if (settingFile_->GetValue(kSection, "RTPLocalPortBase", text) && ParseSettingNumber(text, number))
            SetRTPLocalPortBase(number);

        text.clear();
        if (settingFile_->GetValue(kSection, "EnableEncrypt", text) && ParseSettingNumber(text, number))
            SetEnableEncrypt(number);

        // Applied whether or not the key was read: a missing (or unreadable)
        // value switches IPv6 off.
        text.clear();
        settingFile_->GetValue(kSection, "EnableIPv6", text);
        if (!ParseSettingNumber(text, number)) number = 0;
        SetEnableIPv6(number);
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
