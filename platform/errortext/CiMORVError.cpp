// SPDX-License-Identifier: MIT
#include "CiMORVError.h"

#include <utility>

#include "os/NeverDestroyed.h"

namespace {
CiMORVError* theErrorText = nullptr;
// Guards theErrorText: any component of the process may call instance().
// Built when this library loads and never destroyed, so a destroy() at exit or
// unload, whenever it comes, finds it whole.
os::NeverDestroyed<os::CriticalSection> theSingletonLock;
os::CriticalSection& SingletonLock() { return *theSingletonLock.get(); }
}  // namespace

CiMORVError* CiMORVError::instance() {
    os::CriticalSectionGuard guard(SingletonLock());
    if (theErrorText == nullptr) theErrorText = new CiMORVError();
    return theErrorText;
}

void CiMORVError::destroy() {
    os::CriticalSectionGuard guard(SingletonLock());
    delete theErrorText;
    theErrorText = nullptr;
}

CiMORVError::CiMORVError() : language_("en_US") {}

void CiMORVError::SetLang(std::string language) {
    os::CriticalSectionGuard guard(lock_);
    language_ = std::move(language);
}

std::string CiMORVError::GetLang() {
    os::CriticalSectionGuard guard(lock_);
    return language_;
}
