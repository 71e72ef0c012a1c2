#include "CiMORVError.h"

#include <utility>

namespace {
CiMORVError* theErrorText = nullptr;
// Guards theErrorText: any component of the process may call instance().
os::CriticalSection& SingletonLock() {
    static os::CriticalSection lock;
    return lock;
}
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
