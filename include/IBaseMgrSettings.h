// SPDX-License-Identifier: MIT
// The component's settings, as the host sees them.
//
// Results: 0 success, -1 refused or failed, 1 nothing done. The slot order is
// the binary contract with hosts: a new operation goes after the last one,
// before the destructor (docs/ABI.md).
//
// Threads: the operations take no lock of their own. Call them from one
// thread at a time, never at the same time as each other (getters included)
// or as the Release that destroys the service object.
#ifndef BASEMGR_IBASEMGRSETTINGS_H
#define BASEMGR_IBASEMGRSETTINGS_H

class IBaseMgrSettings {
public:
    // Applies the reset values in order: Chinese (one way: SetLanguage(1)
    // changes nothing afterwards), SIP port 5060, RTP port base 10500,
    // encryption on, IPv6 on. Stops at the first refused one (-1), which is
    // encryption, so IPv6 keeps its value.
    virtual int ResetSettings() = 0;
    // Writes the settings to section "BaseMgrSetting" of the named file.
    virtual int SaveSettings(const char* fileName) = 0;
    // Reads the settings back from the named file and applies them.
    virtual int LoadSettings(const char* fileName) = 0;
    // 1 is English (returns 1, changes nothing); every other value is Chinese.
    virtual int SetLanguage(int language) = 0;
    virtual int GetLanguage() = 0;
    // 0 is refused with -1; every other value is passed on unchanged.
    virtual int SetSIPLocalPort(int port) = 0;
    virtual int GetSIPLocalPort() = 0;
    virtual int SetRTPLocalPortBase(int port) = 0;
    virtual int GetRTPLocalPortBase() = 0;
    // Encryption is not supported: always -1, and the getter reports 0.
    virtual int SetEnableEncrypt(int enable) = 0;
    virtual int GetEnableEncrypt() = 0;
    // Any value is stored and reported back unchanged.
    virtual int SetEnableIPv6(int enable) = 0;
    virtual int GetEnableIPv6() = 0;

protected:
    // Owned by the component; destroyed with the service object.
    virtual ~IBaseMgrSettings() {}
};

#endif
