#include "SettingFile.h"

#include <new>

namespace {
CSettingFileImpl* theSettingFile = nullptr;
}  // namespace

CSettingFileImpl* CSettingFileImpl::instance() {
    if (theSettingFile == nullptr) theSettingFile = new (std::nothrow) CSettingFileImpl();
    return theSettingFile;
}

void CSettingFileImpl::destroy() {
    delete theSettingFile;
    theSettingFile = nullptr;
}

CSettingFileImpl::CSettingFileImpl() = default;

bool CSettingFileImpl::SetFileName(const std::string& fileName) {
    os::CriticalSectionGuard guard(lock_);
    try {
        fileName_ = fileName;
    } catch (...) {
        return false;
    }
    return true;
}

// The file itself is not kept yet: nothing is stored and nothing is found.
bool CSettingFileImpl::SetValue(const std::string&, const std::string&, const std::string&) { return false; }
bool CSettingFileImpl::SetValue(const std::string&, const std::string&, int) { return false; }
bool CSettingFileImpl::GetValue(const std::string&, const std::string&, std::string&) { return false; }
