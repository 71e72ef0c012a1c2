// SPDX-License-Identifier: MIT
// The settings object's port getters and setters, against the limit: the same
// call made directly into the system settings (CSettings) that they forward to.
#include <string>

#include "BenchSuites.h"
#include "ComparisonTable.h"
#include "IBaseMgrService.h"
#include "IBaseMgrSettings.h"
#include "Settings.h"

// Times four port calls in two ways, through the settings interface taken from the service and
// directly on CSettings, so that their ratio shows what the forwarding costs. A Call value selects
// the operation in both loops and supplies the names. RegisterSettingsBenchmarks registers the two
// sides in rounds and adds a table row that finds them by those names.
extern "C" IBaseMgrService* GetBaseMgrService();

namespace {

enum class Call { kGetSip, kSetSip, kGetRtp, kSetRtp };

const char* NameOf(Call call) {
    switch (call) {
        case Call::kGetSip: return "GetSIPLocalPort";
        case Call::kSetSip: return "SetSIPLocalPort";
        case Call::kGetRtp: return "GetRTPLocalPortBase";
        case Call::kSetRtp: return "SetRTPLocalPortBase";
    }
    return "";
}

const char* DirectNameOf(Call call) {
    switch (call) {
        case Call::kGetSip: return "CSettings::GetSystemSIPPort";
        case Call::kSetSip: return "CSettings::SetSystemSIPPort";
        case Call::kGetRtp: return "CSettings::GetSystemRTPStartPort";
        case Call::kSetRtp: return "CSettings::SetSystemRTPStartPort";
    }
    return "";
}

void Ours(benchmark::State& state, Call call) {
    IBaseMgrService* service = GetBaseMgrService();
    IBaseMgrSettings* settings = service->GetSettings();
    benchmark::DoNotOptimize(settings);  // reached through the interface, as a host does
    int port = 5060;
    for (auto _ : state) {
        // Flips between 5061 and 5060, so a setter gets a different value from the one before. The
        // getters pay for it too, and Direct does the same, which keeps the loops alike.
        port ^= 1;
        switch (call) {
            case Call::kGetSip: benchmark::DoNotOptimize(settings->GetSIPLocalPort()); break;
            case Call::kSetSip: benchmark::DoNotOptimize(settings->SetSIPLocalPort(port)); break;
            case Call::kGetRtp: benchmark::DoNotOptimize(settings->GetRTPLocalPortBase()); break;
            case Call::kSetRtp: benchmark::DoNotOptimize(settings->SetRTPLocalPortBase(port)); break;
        }
        // Makes the compiler treat memory as read and changed here, so stores are not dropped or
        // carried over between iterations.
        benchmark::ClobberMemory();
    }
    // Held until the loop is over, because settings was obtained from this service.
    service->Release();
}

void Direct(benchmark::State& state, Call call) {
    int port = 5060;
    for (auto _ : state) {
        port ^= 1;
        switch (call) {
            // Instance is called anew in each iteration, so its cost is part of the reference.
            case Call::kGetSip: benchmark::DoNotOptimize(CSettings::Instance()->GetSystemSIPPort(0)); break;
            case Call::kSetSip: CSettings::Instance()->SetSystemSIPPort(port); break;
            case Call::kGetRtp: benchmark::DoNotOptimize(CSettings::Instance()->GetSystemRTPStartPort(0)); break;
            case Call::kSetRtp: CSettings::Instance()->SetSystemRTPStartPort(port); break;
        }
        benchmark::ClobberMemory();
    }
}

}  // namespace

void RegisterSettingsBenchmarks() {
    for (Call call : {Call::kGetSip, Call::kSetSip, Call::kGetRtp, Call::kSetRtp}) {
        const std::string ours = std::string("settings.ours.") + NameOf(call);
        const std::string direct = std::string("settings.direct.") + NameOf(call);
        // The bodies run after this function has returned, so they capture call by value.
        RegisterInRounds({{ours, [=](benchmark::State& state) { Ours(state, call); }},
                          {direct, [=](benchmark::State& state) { Direct(state, call); }}});
        // The names must equal those registered above without the round. The final 0 means no
        // target, so the row shows "-" there.
        ComparisonTable::Instance().AddRow({"Settings object, against a direct call into the system settings",
                                            NameOf(call),
                                            {ours, ""},
                                            DirectNameOf(call),
                                            {direct, ""},
                                            Unit::kNanoseconds,
                                            0});
    }
}
