// SPDX-License-Identifier: MIT
#include "Settings.h"

#include <atomic>
#include <new>

namespace {
// The object lives in static storage, so Instance() never allocates and is never null.
alignas(CSettings) unsigned char theStorage[sizeof(CSettings)];
// Create and destroy are done by the settings object's owner, one at a time;
// the atomic keeps readers on other threads from seeing a half-made object.
std::atomic<CSettings*> theSettings{nullptr};

constexpr int kDefaultSipPort = 5060;
constexpr int kDefaultRtpStartPort = 10500;
}  // namespace

CSettings* CSettings::Instance() {
    CSettings* settings = theSettings.load(std::memory_order_acquire);
    if (settings == nullptr) {
        settings = new (theStorage) CSettings();
        theSettings.store(settings, std::memory_order_release);
    }
    return settings;
}

void CSettings::Destroy() {
    CSettings* settings = theSettings.exchange(nullptr);
    if (settings != nullptr) settings->~CSettings();
}

CSettings::CSettings() : sipPort_(kDefaultSipPort), rtpStartPort_(kDefaultRtpStartPort) {}

void CSettings::SetSystemSIPPort(int port) { sipPort_ = port; }
void CSettings::SetSystemRTPStartPort(int port) { rtpStartPort_ = port; }
int CSettings::GetSystemSIPPort(int /*unused*/) { return sipPort_; }
int CSettings::GetSystemRTPStartPort(int /*unused*/) { return rtpStartPort_; }
