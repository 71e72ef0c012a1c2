// SPDX-License-Identifier: MIT
// One call of every operation of the host interfaces, each in a function of
// its own. Compiled for x86 by mingw-w64's GCC (as the component is) and by
// clang in MSVC mode (as hosts are), it shows in the code of both which slot
// each call takes and that `this` travels in ecx (thiscall): what running the
// x86 host would have shown.
#include "IBaseMgrService.h"
#include "IBaseMgrSettings.h"
#include "ITimerCallback.h"
#include "ITimerService.h"

extern "C" {
void Slot_IBaseMgrService_AddRef(IBaseMgrService* p) { p->AddRef(); }
void Slot_IBaseMgrService_Release(IBaseMgrService* p) { p->Release(); }
void* Slot_IBaseMgrService_GetSettings(IBaseMgrService* p) { return p->GetSettings(); }
void* Slot_IBaseMgrService_GetTimerService(IBaseMgrService* p) { return p->GetTimerService(); }
int Slot_IBaseMgrService_ReleaseTimerService(IBaseMgrService* p) { return p->ReleaseTimerService(); }
int Slot_IBaseMgrService_StartUA(IBaseMgrService* p) { return p->StartUA(); }
int Slot_IBaseMgrService_StopUA(IBaseMgrService* p) { return p->StopUA(); }
int Slot_IBaseMgrService_GetUAPort(IBaseMgrService* p) { return p->GetUAPort(); }
int Slot_IBaseMgrService_GetLastFailure(IBaseMgrService* p, char* text) { return p->GetLastFailure(text, 5); }
const char* Slot_IBaseMgrService_GetVersion(IBaseMgrService* p) { return p->GetVersion(); }

int Slot_IBaseMgrSettings_ResetSettings(IBaseMgrSettings* p) { return p->ResetSettings(); }
int Slot_IBaseMgrSettings_SaveSettings(IBaseMgrSettings* p) { return p->SaveSettings("f"); }
int Slot_IBaseMgrSettings_LoadSettings(IBaseMgrSettings* p) { return p->LoadSettings("f"); }
int Slot_IBaseMgrSettings_SetLanguage(IBaseMgrSettings* p) { return p->SetLanguage(5); }
int Slot_IBaseMgrSettings_GetLanguage(IBaseMgrSettings* p) { return p->GetLanguage(); }
int Slot_IBaseMgrSettings_SetSIPLocalPort(IBaseMgrSettings* p) { return p->SetSIPLocalPort(5); }
int Slot_IBaseMgrSettings_GetSIPLocalPort(IBaseMgrSettings* p) { return p->GetSIPLocalPort(); }
int Slot_IBaseMgrSettings_SetRTPLocalPortBase(IBaseMgrSettings* p) { return p->SetRTPLocalPortBase(5); }
int Slot_IBaseMgrSettings_GetRTPLocalPortBase(IBaseMgrSettings* p) { return p->GetRTPLocalPortBase(); }
int Slot_IBaseMgrSettings_SetEnableEncrypt(IBaseMgrSettings* p) { return p->SetEnableEncrypt(5); }
int Slot_IBaseMgrSettings_GetEnableEncrypt(IBaseMgrSettings* p) { return p->GetEnableEncrypt(); }
int Slot_IBaseMgrSettings_SetEnableIPv6(IBaseMgrSettings* p) { return p->SetEnableIPv6(5); }
int Slot_IBaseMgrSettings_GetEnableIPv6(IBaseMgrSettings* p) { return p->GetEnableIPv6(); }

int Slot_ITimerService_SetCallback(ITimerService* p) { return p->SetCallback(nullptr); }
int Slot_ITimerService_ClearCallback(ITimerService* p) { return p->ClearCallback(); }
int Slot_ITimerService_AddTimer(ITimerService* p) { return p->AddTimer(5, 7); }
int Slot_ITimerService_RemoveTimer(ITimerService* p) { return p->RemoveTimer(5); }
int Slot_ITimerService_StartTimer(ITimerService* p) { return p->StartTimer(5); }
int Slot_ITimerService_StopTimer(ITimerService* p) { return p->StopTimer(5); }

int Slot_ITimerCallback_OnTimer(ITimerCallback* p) { return p->OnTimer(5, 7); }
}
