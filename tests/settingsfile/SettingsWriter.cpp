// SPDX-License-Identifier: MIT
// A second process at a shared settings file, for the Windows tests (POSIX
// tests fork instead):
//   settingsfile_writer <file> key <section> <key> <rounds>
//       stores 0, 1, ... rounds-1 under section and key through the facility;
//   settingsfile_writer <file> save <rounds>
//       saves the settings rounds times, SIP port 6000 + round;
//   settingsfile_writer <file> alternate
//       saves two sets of values by turns until it is ended.
// Exit code 0 when every save succeeded, 1 + the round (below 100) that failed,
// 2xx for bad arguments.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "BaseMgrSettingsImpl.h"
#include "SettingFile.h"

namespace {

// Cooperating writers pause between saves as programs do.
void PauseBetweenSaves(int round) { std::this_thread::sleep_for(std::chrono::microseconds(500 + (round % 7) * 300)); }

int StoreKey(const char* path, const char* section, const char* key, int rounds) {
    CSettingFileImpl* file = CSettingFileImpl::instance();
    if (file == nullptr || !file->SetFileName(path)) return 200;
    for (int round = 0; round < rounds; ++round) {
        if (!file->SetValue(section, key, round)) return 1 + round % 99;
        PauseBetweenSaves(round);
    }
    return 0;
}

int Save(const char* path, int rounds) {
    CBaseMgrSettingsImpl* settings = CBaseMgrSettingsImpl::instance();
    if (settings == nullptr) return 200;
    for (int round = 0; round < rounds; ++round) {
        settings->SetSIPLocalPort(6000 + round);
        if (settings->SaveSettings(path) != 0) return 1 + round % 99;
        PauseBetweenSaves(round);
    }
    return 0;
}

// English, 5060, 10500, IPv6 0 and Chinese, 5070, 20000, IPv6 1; the first
// from a fresh settings object, since a language once Chinese stays Chinese.
int Alternate(const char* path) {
    for (int round = 0;; ++round) {
        CBaseMgrSettingsImpl::destroy();
        CBaseMgrSettingsImpl* settings = CBaseMgrSettingsImpl::instance();
        if (settings == nullptr) return 200;
        const bool second = round % 2 == 1;
        if (second) settings->SetLanguage(0);
        settings->SetSIPLocalPort(second ? 5070 : 5060);
        settings->SetRTPLocalPortBase(second ? 20000 : 10500);
        settings->SetEnableIPv6(second ? 1 : 0);
        if (settings->SaveSettings(path) != 0) return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[2], "key") == 0) return StoreKey(argv[1], argv[3], argv[4], std::atoi(argv[5]));
    if (argc == 4 && std::strcmp(argv[2], "save") == 0) return Save(argv[1], std::atoi(argv[3]));
    if (argc == 3 && std::strcmp(argv[2], "alternate") == 0) return Alternate(argv[1]);
    return 201;
}
