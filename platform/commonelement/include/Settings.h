// SPDX-License-Identifier: MIT
// The client's process-wide system settings: the SIP port and the RTP start port.
#ifndef COMMONELEMENT_SETTINGS_H
#define COMMONELEMENT_SETTINGS_H

#include "CommonElementExport.h"

OS_OWN_NAMES_BEGIN

class COMMONELEMENT_API CSettings {
public:
    // The process-wide object, created on first use; never null.
    static CSettings* Instance();
    // Destroys it; the next Instance() is fresh (5060 and 10500).
    static void Destroy();

    void SetSystemSIPPort(int port);
    void SetSystemRTPStartPort(int port);
    // The argument is accepted for compatibility; callers pass 0.
    int GetSystemSIPPort(int unused);
    int GetSystemRTPStartPort(int unused);

private:
    CSettings();

    int sipPort_;
    int rtpStartPort_;
};

OS_OWN_NAMES_END

#endif
