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

// A value the file holds that a setter refuses is no failure of the load: the
// stores leave the host's record of failures alone.
const LoadedKey kLoadedKeys[] = {
    {"Language", &LanguageOf, &CBaseMgrSettingsImpl::SetLanguage, false},
    {"SIPLocalPort", &NumberOf, &CBaseMgrSettingsImpl::StoreSIPLocalPort, false},
    {"RTPLocalPortBase", &NumberOf, &CBaseMgrSettingsImpl::StoreRTPLocalPortBase, false},
    {"EnableEncrypt", &NumberOf, &CBaseMgrSettingsImpl::StoreEnableEncrypt, false},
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

struct FileFailureReason {
    std::int32_t code;
    const char* text;
};

// The host's reason for a file that could not be used, by the facility's reason.
FileFailureReason ReasonFor(CSettingFileImpl::Failure failure) {
    using Failure = CSettingFileImpl::Failure;
    switch (failure) {
        case Failure::kNotWritten: break;
        case Failure::kNoName: return {kBaseMgrSettingsNoFileName, "no file name"};
        case Failure::kInBatch: return {kBaseMgrSettingsIOError, "busy with another batch"};
        case Failure::kNoMemory: return {kBaseMgrSettingsOutOfMemory, "out of memory"};
        case Failure::kDenied: return {kBaseMgrSettingsNoPermission, "permission denied"};
        case Failure::kNotRegular:
            return {kBaseMgrSettingsNotRegularFile, "not a regular file (a folder, FIFO or device)"};
        case Failure::kTooLarge: return {kBaseMgrSettingsTooLarge, "over the size bound of 1048576 bytes (1 MiB)"};
        case Failure::kReadError: return {kBaseMgrSettingsIOError, "I/O error while reading it"};
        case Failure::kForeignLink:
            return {kBaseMgrSettingsLinkRefused,
                    "a link owned by another user in a folder that everyone may write, refused"};
        case Failure::kBadLink:
            return {kBaseMgrSettingsPathNotOpened, "a loop of links, or a folder on its way that cannot be opened"};
        case Failure::kLockBusy:
            return {kBaseMgrSettingsLockBusy, "another writer held its lock file (.lock) for the whole 2 s wait"};
        case Failure::kNoLockFile:
            return {kBaseMgrSettingsNoLockFile,
                    "its lock file (.lock) could not be created: the folder is missing or not writable, or something "
                    "else is in its place"};
        case Failure::kSwapped: return {kBaseMgrSettingsSwapped, "replaced by someone else during the save"};
        case Failure::kTemporaryNotCreated:
            return {kBaseMgrSettingsIOError, "the temporary file beside it could not be created"};
        case Failure::kTemporaryNotWritten:
            return {kBaseMgrSettingsIOError, "the temporary file could not be written (a full disk or an I/O error)"};
        case Failure::kTemporaryNotFlushed:
            return {kBaseMgrSettingsIOError, "the temporary file could not be flushed to the disk"};
        case Failure::kTemporaryNotClosed: return {kBaseMgrSettingsIOError, "the temporary file could not be closed"};
        case Failure::kTemporaryNotMoved:
            return {kBaseMgrSettingsIOError, "the temporary file could not be renamed into its place"};
    }
    // The replace itself failed; the system does not say whether for want of
    // permission or of space.
    return {kBaseMgrSettingsIOError, "could not be written (no permission to write it, or an I/O error)"};
}

void RecordFileFailure(const char* fileName, CSettingFileImpl::Failure failure) noexcept {
    const FileFailureReason reason = ReasonFor(failure);
    FailureText text;
    text.Add("settings file ");
    if (*fileName == '\0') text.Add("\"\"");
    RecordFailure(reason.code, text.AddEscaped(fileName).Add(": ").Add(reason.text));
}

void RecordValueRefused(const char* setter, int value, const char* why) noexcept {
    FailureText text;
    RecordFailure(kBaseMgrSettingRefused, text.Add(setter).Add("(").Add(value).Add("): ").Add(why));
}

const char kPortZeroRefused[] = "0 is refused, the setting keeps its value";
const char kNoEncryption[] = "encryption is not supported, EnableEncrypt stays 0";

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
    if (SetLanguage(kDefaultLanguage) != 0 || StoreSIPLocalPort(kDefaultSipPort) != 0 ||
        StoreRTPLocalPortBase(kDefaultRtpPortBase) != 0 || StoreEnableEncrypt(kDefaultEncrypt) != 0 ||
        SetEnableIPv6(kDefaultIPv6) != 0) {
        BASEMGR_TRACE(1, "BaseMgrSettingsImpl", "Can not ResetSettings!");
        FailureText text;
        RecordFailure(kBaseMgrSettingRefused, text.Add("ResetSettings: the default EnableEncrypt=1 is refused (")
                                                  .Add(kNoEncryption)
                                                  .Add("), so EnableIPv6 was not reset; the others were"));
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
        bool stored =
            settingFile->SetValue(kSection, "Language", GetLanguage() == kLanguageEnglish ? kEnglish : kChinese);
        stored &= settingFile->SetValue(kSection, "SIPLocalPort", GetSIPLocalPort());
        stored &= settingFile->SetValue(kSection, "RTPLocalPortBase", GetRTPLocalPortBase());
        stored &= settingFile->SetValue(kSection, "EnableEncrypt", GetEnableEncrypt());
        stored &= settingFile->SetValue(kSection, "EnableIPv6", GetEnableIPv6());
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
        std::string texts[kLoadedKeyCount];
        bool read[kLoadedKeyCount] = {};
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
            const char* keys[kLoadedKeyCount] = {};
            for (std::size_t k = 0; k < kLoadedKeyCount; ++k) keys[k] = kLoadedKeys[k].key;
            settingFile->GetValues(kSection, keys, kLoadedKeyCount, texts, read);
        }
        for (std::size_t k = 0; k < kLoadedKeyCount; ++k) {
            const LoadedKey& each = kLoadedKeys[k];
            int value = 0;
            // A refused value (port 0, any encryption value) leaves its setting as it was.
            if ((read[k] || each.appliedWhenUnread) && each.convert(texts[k], value)) (this->*each.apply)(value);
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
