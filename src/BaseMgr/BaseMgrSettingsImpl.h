// SPDX-License-Identifier: MIT
// The settings object: language and IPv6 switch of its own, the two ports in
// the common element library's system settings, encryption never enabled.
#ifndef BASEMGR_BASEMGRSETTINGSIMPL_H
#define BASEMGR_BASEMGRSETTINGSIMPL_H

#include <atomic>

#include "IBaseMgrSettings.h"
#include "os/Export.h"

OS_OWN_NAMES_BEGIN
class CSettingFileImpl;
OS_OWN_NAMES_END

class CBaseMgrSettingsImpl : public IBaseMgrSettings {
public:
    // The singleton, created with its initial values on first use; null when
    // memory cannot be obtained. Called only under the component mutex.
    static CBaseMgrSettingsImpl* instance();
    // Destroys the singleton, if any. Called only under the component mutex.
    static void destroy();

    int ResetSettings() override;
    int SaveSettings(const char* fileName) override;
    int LoadSettings(const char* fileName) override;
    int SetLanguage(int language) override;
    int GetLanguage() override;
    int SetSIPLocalPort(int port) override;
    int GetSIPLocalPort() override;
    int SetRTPLocalPortBase(int port) override;
    int GetRTPLocalPortBase() override;
    int SetEnableEncrypt(int enable) override;
    int GetEnableEncrypt() override;
    int SetEnableIPv6(int enable) override;
    int GetEnableIPv6() override;

    // The setters' work without recording a refusal for GetLastFailure:
    // for values that a load or a reset applies, which are no host call.
    int StoreSIPLocalPort(int port);
    int StoreRTPLocalPortBase(int port);
    int StoreEnableEncrypt(int enable);

protected:
    ~CBaseMgrSettingsImpl() override;

private:
    CBaseMgrSettingsImpl() = default;

    // Stores the settings-file facility in settingFile_ and returns it; null,
    // with its trace line and the reason recorded for fileName, when the
    // facility is missing.
    CSettingFileImpl* ObtainSettingFile(const char* fileName);
    // -1 for a null file name, its reason recorded.
    int RefuseNullFileName();

    // The facility of the last save or load (null included); never deleted
    // here. Saves and loads may run on several threads at once.
    std::atomic<CSettingFileImpl*> settingFile_{nullptr};
    int enableIPv6_ = 0;
    int language_ = 1;
};

#endif
