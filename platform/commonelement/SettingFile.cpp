#include "SettingFile.h"

#include <new>
#include <utility>

#include "IniDocument.h"
#include "os/WholeFile.h"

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
        // Callers may go on without looking at the result: with no name, they
        // reach no file at all rather than the one chosen before.
        fileName_.clear();
        return false;
    }
    return !fileName_.empty();
}

bool CSettingFileImpl::SetValue(const std::string& section, const std::string& key, const std::string& value) {
    os::CriticalSectionGuard guard(lock_);
    try {
        if (fileName_.empty() || !IniDocument::IsWritable(section, key, value)) return false;
        // Read afresh each time: others share the file and may have changed it.
        std::string bytes;
        if (os::ReadWholeFile(fileName_, bytes) == os::FileReadResult::kFailed) return false;
        IniDocument document(std::move(bytes));
        switch (document.Set(section, key, value)) {
            case IniDocument::SetResult::kRefused:
                return false;
            case IniDocument::SetResult::kUnchanged:
                return true;
            case IniDocument::SetResult::kChanged:
                break;
        }
        return os::ReplaceWholeFile(fileName_, document.Bytes());
    } catch (...) {
        return false;
    }
}

bool CSettingFileImpl::SetValue(const std::string& section, const std::string& key, int value) {
    try {
        return SetValue(section, key, std::to_string(value));
    } catch (...) {
        return false;
    }
}

bool CSettingFileImpl::GetValue(const std::string& section, const std::string& key, std::string& value) {
    os::CriticalSectionGuard guard(lock_);
    try {
        if (fileName_.empty()) return false;
        std::string bytes;
        if (os::ReadWholeFile(fileName_, bytes) != os::FileReadResult::kRead) return false;
        return IniDocument(std::move(bytes)).Find(section, key, value);
    } catch (...) {
        return false;
    }
}
