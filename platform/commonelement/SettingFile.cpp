#include "SettingFile.h"

#include <new>
#include <utility>
#include <vector>

#include "IniDocument.h"
#include "os/FileLock.h"
#include "os/LinkTarget.h"
#include "os/WholeFile.h"

namespace {

CSettingFileImpl* theSettingFile = nullptr;

// How long a writer waits for another one before it gives up.
constexpr unsigned kLockWaitMs = 2000;

const char kLockSuffix[] = ".lock";

}  // namespace

struct CSettingFileImpl::Batch {
    struct Edit {
        std::string section;
        std::string key;
        std::string value;
    };

    BatchMode mode = BatchMode::kRead;
    bool intact = false;  // the snapshot was read (or the file is missing) and no edit of it broke off
    bool changed = false;
    IniDocument snapshot{std::string()};
    // The writes, in order, to be made again on the file as it is at the end.
    std::vector<Edit> edits;
};

CSettingFileImpl* CSettingFileImpl::instance() {
    if (theSettingFile == nullptr) theSettingFile = new (std::nothrow) CSettingFileImpl();
    return theSettingFile;
}

void CSettingFileImpl::destroy() {
    delete theSettingFile;
    theSettingFile = nullptr;
}

CSettingFileImpl::CSettingFileImpl() = default;

CSettingFileImpl::~CSettingFileImpl() { delete batch_; }

bool CSettingFileImpl::SetFileName(const std::string& fileName) {
    os::CriticalSectionGuard guard(lock_);
    if (batch_ != nullptr) return false;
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

bool CSettingFileImpl::BeginBatch(BatchMode mode) {
    lock_.Enter();
    if (batch_ != nullptr || fileName_.empty()) {
        lock_.Leave();
        return false;
    }
    try {
        batch_ = new Batch();
        batch_->mode = mode;
        // No file lock yet: the snapshot serves the batch's reads, and only a
        // batch that changes something needs the lock, at its end.
        std::string bytes;
        batch_->intact = os::ReadWholeFile(fileName_, bytes) != os::FileReadResult::kFailed;
        batch_->snapshot = IniDocument(std::move(bytes));
        return true;
    } catch (...) {
        FinishBatch();
        return false;
    }
}

bool CSettingFileImpl::EndBatch() {
    os::CriticalSectionGuard guard(lock_);
    if (batch_ == nullptr) return false;
    bool ok = batch_->intact;
    try {
        if (ok && batch_->changed) ok = WriteEdits();
    } catch (...) {
        ok = false;  // out of memory before the replace: the file is as it was
    }
    FinishBatch();
    return ok;
}

bool CSettingFileImpl::WriteEdits() {
    // Where the links lead, so that they stay links and the lock file lies
    // beside the file that is replaced.
    std::string target;
    if (!os::ResolveLinkTarget(fileName_, target)) return false;
    os::FileLock writers;
    if (writers.Acquire(target + kLockSuffix, kLockWaitMs) != os::FileLock::Result::kAcquired) return false;
    // Read again under the lock and the batch's writes made on what is there
    // now, so that what others wrote since the snapshot stays.
    std::string bytes;
    if (os::ReadWholeFile(target, bytes) == os::FileReadResult::kFailed) return false;
    IniDocument current(std::move(bytes));
    bool changed = false;
    for (const Batch::Edit& edit : batch_->edits) {
        switch (current.Set(edit.section, edit.key, edit.value)) {
            case IniDocument::SetResult::kRefused: return false;
            case IniDocument::SetResult::kUnchanged: break;
            case IniDocument::SetResult::kChanged: changed = true; break;
        }
    }
    return !changed || os::ReplaceWholeFile(target, current.Bytes());
}

void CSettingFileImpl::CancelBatch() {
    os::CriticalSectionGuard guard(lock_);
    if (batch_ != nullptr) FinishBatch();
}

void CSettingFileImpl::FinishBatch() {
    delete batch_;
    batch_ = nullptr;
    lock_.Leave();
}

bool CSettingFileImpl::SetInBatch(const std::string& section, const std::string& key, const std::string& value) {
    if (batch_->mode != BatchMode::kWrite || !batch_->intact) return false;
    batch_->edits.push_back(Batch::Edit{section, key, value});
    switch (batch_->snapshot.Set(section, key, value)) {
        case IniDocument::SetResult::kRefused: batch_->edits.pop_back(); return false;
        case IniDocument::SetResult::kUnchanged: return true;
        case IniDocument::SetResult::kChanged: batch_->changed = true; return true;
    }
    return false;
}

bool CSettingFileImpl::SetValue(const std::string& section, const std::string& key, const std::string& value) {
    os::CriticalSectionGuard guard(lock_);
    bool ownBatch = false;
    try {
        if (!IniDocument::IsWritable(section, key, value)) return false;
        if (batch_ == nullptr) {
            // A write of its own: read, change and replace under the writers' lock.
            if (!BeginBatch(BatchMode::kWrite)) return false;
            ownBatch = true;
        }
        if (!SetInBatch(section, key, value)) {
            if (ownBatch) CancelBatch();
            return false;
        }
        return ownBatch ? EndBatch() : true;
    } catch (...) {
        if (ownBatch) {
            CancelBatch();
        } else if (batch_ != nullptr) {
            // The snapshot may be half edited: the batch must not write it.
            batch_->intact = false;
        }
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
        if (batch_ != nullptr) return batch_->intact && batch_->snapshot.Find(section, key, value);
        if (fileName_.empty()) return false;
        std::string bytes;
        if (os::ReadWholeFile(fileName_, bytes) != os::FileReadResult::kRead) return false;
        return IniDocument(std::move(bytes)).Find(section, key, value);
    } catch (...) {
        return false;
    }
}
