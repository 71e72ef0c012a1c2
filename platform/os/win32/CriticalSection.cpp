// SPDX-License-Identifier: MIT
#include "os/CriticalSection.h"

#include <windows.h>

#include <new>

namespace os {

// Keeps a CRITICAL_SECTION inside the object's own storage_ bytes. The constructor builds it there
// with placement new, and Enter, TryEnter, Leave and the destructor reach it through Native. Each
// successful TryEnter needs its own Leave, just like Enter.
static_assert(sizeof(CRITICAL_SECTION) <= 64, "storage too small for CRITICAL_SECTION");

namespace {
CRITICAL_SECTION* Native(unsigned char* storage) { return std::launder(reinterpret_cast<CRITICAL_SECTION*>(storage)); }
}  // namespace

// Critical sections are re-entrant by nature.
CriticalSection::CriticalSection() { InitializeCriticalSection(new (storage_) CRITICAL_SECTION); }

CriticalSection::~CriticalSection() { DeleteCriticalSection(Native(storage_)); }

void CriticalSection::Enter() { EnterCriticalSection(Native(storage_)); }

bool CriticalSection::TryEnter() { return TryEnterCriticalSection(Native(storage_)) != 0; }

void CriticalSection::Leave() { LeaveCriticalSection(Native(storage_)); }

}  // namespace os
