#include "SettingFile.h"

#include <new>
#include <utility>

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
    BatchMode mode = BatchMode::kRead;
    std::string target;  // the file that a write replaces: where the links lead
    os::FileLock lock;
    bool mayWrite = false;  // the lock is held
    bool intact = false;    // the snapshot was read (or the file is missing) and no edit of it broke off
    bool changed = false;
    IniDocument snapshot{std::string()};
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
        std::string bytes;
        os::FileReadResult read = os::FileReadResult::kFailed;
        if (mode == BatchMode::kRead) {
            read = os::ReadWholeFile(fileName_, bytes);
        } else {
            if (!os::ResolveLinkTarget(fileName_, batch_->target)) {
                FinishBatch();
                return false;
            }
            switch (batch_->lock.Acquire(batch_->target + kLockSuffix, kLockWaitMs)) {
                case os::FileLock::Result::kAcquired: batch_->mayWrite = true; break;
                case os::FileLock::Result::kBusy: FinishBatch(); return false;
                case os::FileLock::Result::kUnavailable:
                    // No lock file in a folder we may not write to (or that is
                    // missing): nothing can be replaced there either, but a
                    // batch that changes nothing still succeeds.
                    break;
            }
            read = os::ReadWholeFile(batch_->target, bytes);
        }
        batch_->intact = read != os::FileReadResult::kFailed;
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
        if (ok && batch_->changed)
            ok = batch_->mayWrite && os::ReplaceWholeFile(batch_->target, batch_->snapshot.Bytes());
    } catch (...) {
        ok = false;  // out of memory before the replace: the file is as it was
    }
    FinishBatch();
    return ok;
}

void CSettingFileImpl::CancelBatch() {
    os::CriticalSectionGuard guard(lock_);
    if (batch_ != nullptr) FinishBatch();
}

void CSettingFileImpl::FinishBatch() {
    delete batch_;  // lets go of the file lock
    batch_ = nullptr;
    lock_.Leave();
}

bool CSettingFileImpl::SetInBatch(const std::string& section, const std::string& key, const std::string& value) {
    if (batch_->mode != BatchMode::kWrite || !batch_->intact) return false;
    switch (batch_->snapshot.Set(section, key, value)) {
        case IniDocument::SetResult::kRefused: return false;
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
