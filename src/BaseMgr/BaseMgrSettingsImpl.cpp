// SPDX-License-Identifier: MIT
#include "BaseMgrSettingsImpl.h"

#include <atomic>
#include <cstddef>
#include <new>
#include <string>

#include "CiMORVError.h"
#include "IBaseMgrService.h"
#include "LastFailure.h"
#include "SettingFile.h"
#include "SettingKeys.h"
#include "SettingNumber.h"
#include "Settings.h"
#include "Trace.h"
#include "os/EscapedText.h"

namespace {

// The singleton; changed only by instance() and destroy(), under the component mutex.
CBaseMgrSettingsImpl* theSettings = nullptr;

const char kPortZeroRefused[] = "0 is refused, the setting keeps its value";
const char kNoEncryption[] = "encryption is not supported, EnableEncrypt stays 0";

// The setters' work behind each row of kSettingKeys, in its order, and why it
// may refuse a value. A load or a reset applies values through these, as
// they are no host call: a refusal there leaves the host's record of
// failures alone.
struct KeyStore {
    int (CBaseMgrSettingsImpl::*store)(int);
    const char* refusal;  // null: never refused
};
const KeyStore kKeyStores[] = {
    {&CBaseMgrSettingsImpl::SetLanguage, nullptr},
    {&CBaseMgrSettingsImpl::StoreSIPLocalPort, kPortZeroRefused},
    {&CBaseMgrSettingsImpl::StoreRTPLocalPortBase, kPortZeroRefused},
    {&CBaseMgrSettingsImpl::StoreEnableEncrypt, kNoEncryption},
    {&CBaseMgrSettingsImpl::SetEnableIPv6, nullptr},
};
static_assert(sizeof kKeyStores / sizeof kKeyStores[0] == kSettingKeyCount, "one store for each settings key");

// The value a load applies from the text read for the key; false: none.
bool LoadedValue(const SettingKey& key, bool read, const std::string& text, int& value) {
    if (!read && !key.zeroWhenUnread) return false;
    if (key.form == SettingForm::kLanguage) {
        value = text == kEnglishName ? kLanguageEnglish : kLanguageChinese;
        return true;
    }
    if (ParseSettingNumber(text, value)) return true;
    value = 0;
    return key.zeroWhenUnread;
}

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

// The host's code for a file that could not be used, by the facility's reason.
std::int32_t CodeFor(CSettingFileImpl::Failure failure) {
    using Failure = CSettingFileImpl::Failure;
    switch (failure) {
        case Failure::kNotWritten: break;
        case Failure::kNoName: return kBaseMgrSettingsNoFileName;
        case Failure::kInBatch: return kBaseMgrSettingsIOError;
        case Failure::kNoMemory: return kBaseMgrSettingsOutOfMemory;
        case Failure::kDenied:
        case Failure::kWriteDenied: return kBaseMgrSettingsNoPermission;
        case Failure::kNotRegular: return kBaseMgrSettingsNotRegularFile;
        case Failure::kTooLarge: return kBaseMgrSettingsTooLarge;
        case Failure::kReadError: return kBaseMgrSettingsIOError;
        case Failure::kForeignLink: return kBaseMgrSettingsLinkRefused;
        case Failure::kSystemLink: return kBaseMgrSettingsLinkRefused;
        case Failure::kBadLink:
        case Failure::kNameTooLong: return kBaseMgrSettingsPathNotOpened;
        case Failure::kLockBusy: return kBaseMgrSettingsLockBusy;
        case Failure::kNoLockFile: return kBaseMgrSettingsNoLockFile;
        case Failure::kSwapped: return kBaseMgrSettingsSwapped;
        case Failure::kTemporaryNotCreated:
        case Failure::kTemporaryNotWritten:
        case Failure::kTemporaryNotFlushed:
        case Failure::kTemporaryNotClosed:
        case Failure::kTemporaryNotMoved: return kBaseMgrSettingsIOError;
    }
    return kBaseMgrSettingsIOError;  // the replace itself failed
}

void RecordFileFailure(const char* fileName, CSettingFileImpl::Failure failure) noexcept {
    FailureText text;
    text.Add("settings file ");
    if (*fileName == '\0') text.Add("\"\"");
    RecordFailure(CodeFor(failure), text.AddEscaped(fileName).Add(": ").Add(CSettingFileImpl::Describe(failure)));
}

void RecordValueRefused(const char* setter, int value, const char* why) noexcept {
    FailureText text;
    RecordFailure(kBaseMgrSettingRefused, text.Add(setter).Add("(").Add(value).Add("): ").Add(why));
}

// ResetSettings stopped at row refused: what took and what did not.
void RecordResetRefused(std::size_t refused) noexcept {
    const SettingKey& key = kSettingKeys[refused];
    FailureText text;
    text.Add("ResetSettings: the reset value ").Add(key.name).Add("=").Add(key.resetValue).Add(" is refused");
    if (kKeyStores[refused].refusal != nullptr) text.Add(" (").Add(kKeyStores[refused].refusal).Add(")");
    if (refused + 1 < kSettingKeyCount) {
        text.Add(", so ");
        for (std::size_t k = refused + 1; k < kSettingKeyCount; ++k)
            text.Add(k == refused + 1 ? "" : ", ").Add(kSettingKeys[k].name);
        text.Add(refused + 2 < kSettingKeyCount ? " were" : " was").Add(" not reset");
    }
    RecordFailure(kBaseMgrSettingRefused, text.Add(refused == 0 ? "" : "; the others were"));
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
    // Row by row through the object's own setters, so each setter's rules
    // hold; stops at the first refusal (encryption, which is never enabled,
    // so that EnableIPv6 keeps its value).
    for (std::size_t k = 0; k < kSettingKeyCount; ++k) {
        const KeyStore& each = kKeyStores[k];
        if ((this->*each.store)(kSettingKeys[k].resetValue) == 0) continue;
        BASEMGR_TRACE(1, "BaseMgrSettingsImpl", "Can not ResetSettings!");
        RecordResetRefused(k);
        return -1;
    }
    return 0;
}

CSettingFileImpl* CBaseMgrSettingsImpl::ObtainSettingFile(const char* fileName) {
    // Obtained anew for each save and load; null is kept too.
    CSettingFileImpl* const settingFile = CSettingFileImpl::instance();
    settingFile_.store(settingFile, std::memory_order_relaxed);
    if (settingFile != nullptr) return settingFile;
    BASEMGR_TRACE(0, "SettingFileService",
                  "Can not get settings inferface: make sure SettingFileService.dll is exist!");
    RecordFileFailure(fileName, CSettingFileImpl::Failure::kNoMemory);  // the facility is made on first use
    return nullptr;
}

int CBaseMgrSettingsImpl::SaveSettings(const char* fileName) {
    if (fileName == nullptr) return RefuseNullFileName();
    CSettingFileImpl* const settingFile = ObtainSettingFile(fileName);
    if (settingFile == nullptr) return -1;
    try {
        // The facility's shared selection names this file afterwards, for the
        // process's other callers, as it always has; the batch goes by its own name.
        settingFile->SetFileName(fileName);
        // One batch: the five keys reach the file together in one replace, or
        // none of them does. The batch carries the file name and its outcome,
        // so that another thread's save, load or SetFileName cannot change them.
        CSettingFileBatch batch(*settingFile, fileName, CSettingFileImpl::BatchMode::kWrite);
        if (!batch.Begun()) {
            // A file that is there but cannot be read is left alone: writing
            // the defaults over it would lose what it holds.
            TraceFileFailure("Can not save settings to ", fileName, batch.FailureReason());
            RecordFileFailure(fileName, batch.Failure());
            return -1;
        }
        // Every key is visited even after a failure; any failure keeps the
        // whole batch from the file.
        bool stored = true;
        for (const SettingKey& key : kSettingKeys) {
            const int value = (this->*key.get)();
            stored &= key.form == SettingForm::kLanguage
                          ? settingFile->SetValue(kSettingsSection, key.name, LanguageName(value))
                          : settingFile->SetValue(kSettingsSection, key.name, value);
        }
        if (!stored) {
            // The keys and values are always writable: only memory can have run out.
            RecordFileFailure(fileName, CSettingFileImpl::Failure::kNoMemory);
            return -1;
        }
        if (batch.Commit()) return 0;
        TraceFileFailure("Can not save settings to ", fileName, batch.FailureReason());
        RecordFileFailure(fileName, batch.Failure());
        return -1;
    } catch (...) {
        // Out of memory building a key or value; the batch writes nothing.
        RecordFileFailure(fileName, CSettingFileImpl::Failure::kNoMemory);
        return -1;
    }
}

int CBaseMgrSettingsImpl::LoadSettings(const char* fileName) {
    if (fileName == nullptr) return RefuseNullFileName();
    CSettingFileImpl* const settingFile = ObtainSettingFile(fileName);
    if (settingFile == nullptr) return -1;
    try {
        settingFile->SetFileName(fileName);  // as for a save
        std::string texts[kSettingKeyCount];
        bool read[kSettingKeyCount] = {};
        {
            // One snapshot, so that the five values come from one version of
            // the file, read once.
            CSettingFileBatch batch(*settingFile, fileName, CSettingFileImpl::BatchMode::kRead);
            if (!batch.Begun()) {
                // There but unreadable (or no memory): no setting changes, so
                // that a later save cannot write defaults over the stored values.
                TraceFileFailure("Can not load settings from ", fileName, batch.FailureReason());
                RecordFileFailure(fileName, batch.Failure());
                return -1;
            }
            const char* keys[kSettingKeyCount] = {};
            for (std::size_t k = 0; k < kSettingKeyCount; ++k) keys[k] = kSettingKeys[k].name;
            settingFile->GetValues(kSettingsSection, keys, kSettingKeyCount, texts, read);
        }
        for (std::size_t k = 0; k < kSettingKeyCount; ++k) {
            int value = 0;
            // A refused value (port 0, any encryption value) leaves its setting as it was.
            const KeyStore& each = kKeyStores[k];
            if (LoadedValue(kSettingKeys[k], read[k], texts[k], value)) (this->*each.store)(value);
        }
        return 0;
    } catch (...) {
        RecordFileFailure(fileName, CSettingFileImpl::Failure::kNoMemory);  // building a key or value
        return -1;
    }
}

int CBaseMgrSettingsImpl::RefuseNullFileName() {
    FailureText text;
    RecordFailure(kBaseMgrSettingsNoFileName, text.Add("settings file: no file name (null)"));
    return -1;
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
    if (StoreSIPLocalPort(port) == 0) return 0;
    RecordValueRefused("SetSIPLocalPort", port, kPortZeroRefused);
    return -1;
}

int CBaseMgrSettingsImpl::StoreSIPLocalPort(int port) {
    if (port == 0) return -1;
    CSettings::Instance()->SetSystemSIPPort(port);
    return 0;
}

int CBaseMgrSettingsImpl::GetSIPLocalPort() { return CSettings::Instance()->GetSystemSIPPort(0); }

int CBaseMgrSettingsImpl::SetRTPLocalPortBase(int port) {
    if (StoreRTPLocalPortBase(port) == 0) return 0;
    RecordValueRefused("SetRTPLocalPortBase", port, kPortZeroRefused);
    return -1;
}

int CBaseMgrSettingsImpl::StoreRTPLocalPortBase(int port) {
    if (port == 0) return -1;
    CSettings::Instance()->SetSystemRTPStartPort(port);
    return 0;
}

int CBaseMgrSettingsImpl::GetRTPLocalPortBase() { return CSettings::Instance()->GetSystemRTPStartPort(0); }

int CBaseMgrSettingsImpl::SetEnableEncrypt(int enable) {
    RecordValueRefused("SetEnableEncrypt", enable, kNoEncryption);
    return StoreEnableEncrypt(enable);
}

int CBaseMgrSettingsImpl::StoreEnableEncrypt(int /*enable*/) { return -1; }

int CBaseMgrSettingsImpl::GetEnableEncrypt() { return 0; }

int CBaseMgrSettingsImpl::SetEnableIPv6(int enable) {
    enableIPv6_ = enable;
    return 0;
}

int CBaseMgrSettingsImpl::GetEnableIPv6() { return enableIPv6_; }
