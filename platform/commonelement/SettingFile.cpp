// SPDX-License-Identifier: MIT
#include "SettingFile.h"
#include "SettingFileBounds.h"

#include <new>
#include <utility>
#include <vector>

#include "IniDocument.h"
#include "os/FileLock.h"
#include "os/FolderFile.h"
#include "os/NeverDestroyed.h"
#include "os/WholeFile.h"

namespace {

// Guards theSettingFile: two threads' first calls make one object.
os::NeverDestroyed<os::CriticalSection> instanceLock;
CSettingFileImpl* theSettingFile = nullptr;

CSettingFileImpl::Failure FailureOf(os::FileReadResult read) {
    switch (read) {
        case os::FileReadResult::kDenied: return CSettingFileImpl::Failure::kDenied;
        case os::FileReadResult::kNotRegular: return CSettingFileImpl::Failure::kNotRegular;
        case os::FileReadResult::kTooLarge: return CSettingFileImpl::Failure::kTooLarge;
        case os::FileReadResult::kNoMemory: return CSettingFileImpl::Failure::kNoMemory;
        case os::FileReadResult::kFailed: return CSettingFileImpl::Failure::kReadError;
        case os::FileReadResult::kRead:
        case os::FileReadResult::kMissing: break;
    }
    return CSettingFileImpl::Failure::kNotWritten;  // nothing failed
}

}  // namespace

struct CSettingFileImpl::Batch {
    explicit Batch(os::FileSystem& files) : file(files) {}

    BatchMode mode = BatchMode::kRead;
    // The file, its links followed once: every later step works on this one.
    os::FolderFile file;
    bool intact = false;  // the snapshot was read (or the file is missing) and no edit of it broke off
    bool changed = false;
    IniDocument snapshot{std::string()};
    // The writes, in order, to be made again on the file as it is at the end.
    std::vector<IniDocument::Edit> edits;
    // The first of them not yet made on the snapshot: they are made there
    // together when the batch next reads, or only weighed at its end.
    std::size_t applied = 0;

    // The snapshot with every write of the batch so far.
    void Apply() {
        if (applied == edits.size()) return;
        if (snapshot.SetAll(edits.data() + applied, edits.size() - applied) == IniDocument::SetResult::kChanged)
            changed = true;
        applied = edits.size();
    }
};

CSettingFileImpl* CSettingFileImpl::instance() {
    os::CriticalSectionGuard guard(*instanceLock.get());
    if (theSettingFile == nullptr) theSettingFile = new (std::nothrow) CSettingFileImpl();
    return theSettingFile;
}

void CSettingFileImpl::destroy() {
    os::CriticalSectionGuard guard(*instanceLock.get());
    delete theSettingFile;
    theSettingFile = nullptr;
}

CSettingFileImpl::CSettingFileImpl() : files_(&os::RealFileSystem()) {}

CSettingFileImpl::~CSettingFileImpl() { delete batch_; }

void CSettingFileImpl::UseFileSystem(os::FileSystem* files) {
    os::CriticalSectionGuard guard(lock_);
    files_ = files != nullptr ? files : &os::RealFileSystem();
}

bool CSettingFileImpl::SetFileName(const std::string& fileName) {
    os::CriticalSectionGuard guard(lock_);
    if (batch_ != nullptr) return false;
    try {
        fileName_ = fileName;
        failure_ = Failure::kNotWritten;
    } catch (...) {
        failure_ = Failure::kNoMemory;
        // Callers may go on without looking at the result: with no name, they
        // reach no file at all rather than the one chosen before.
        fileName_.clear();
        return false;
    }
    return !fileName_.empty();
}

bool CSettingFileImpl::BeginBatch(BatchMode mode) {
    os::CriticalSectionGuard guard(lock_);
    // An empty name after a SetFileName that ran out of memory: say so.
    if (batch_ == nullptr && fileName_.empty() && failure_ == Failure::kNoMemory) return false;
    Failure failure = Failure::kNotWritten;
    const bool begun = BeginBatch(mode, fileName_, failure);
    failure_ = failure;
    return begun;
}

bool CSettingFileImpl::BeginBatch(BatchMode mode, const std::string& fileName, Failure& failure) {
    lock_.Enter();
    if (batch_ != nullptr || fileName.empty()) {
        failure = batch_ != nullptr ? Failure::kInBatch : Failure::kNoName;
        lock_.Leave();
        return false;
    }
    try {
        failure = Failure::kNoMemory;
        batch_ = new Batch(*files_);
        batch_->mode = mode;
        // No file lock yet: the snapshot serves the batch's reads, and only a
        // batch that changes something needs the lock, at its end.
        std::string bytes;
        os::FileIdentity identity;
        const os::FileReadResult read = OpenAndRead(batch_->file, fileName, mode, bytes, identity, failure);
        if (read != os::FileReadResult::kRead && read != os::FileReadResult::kMissing) {
            FinishBatch();
            return false;
        }
        batch_->intact = true;
        batch_->snapshot = IniDocument(std::move(bytes));
        failure = Failure::kNotWritten;
        return true;
    } catch (...) {
        failure = Failure::kNoMemory;
        FinishBatch();
        return false;
    }
}

os::FileReadResult CSettingFileImpl::OpenAndRead(os::FolderFile& file, const std::string& fileName, BatchMode mode,
                                                 std::string& bytes, os::FileIdentity& identity, Failure& failure) {
    // A batch that only reads never locks or replaces: the file alone is opened.
    switch (file.Open(fileName,
                      mode == BatchMode::kRead ? os::FolderFile::Use::kRead : os::FolderFile::Use::kReadAndReplace)) {
        case os::FolderFile::OpenResult::kOpened:
        case os::FolderFile::OpenResult::kMissingFolder: break;
        case os::FolderFile::OpenResult::kForeignLink:
            failure = Failure::kForeignLink;
            return os::FileReadResult::kFailed;
        case os::FolderFile::OpenResult::kSystemLink:
            failure = Failure::kSystemLink;
            return os::FileReadResult::kFailed;
        case os::FolderFile::OpenResult::kFailed: failure = Failure::kBadLink; return os::FileReadResult::kFailed;
        case os::FolderFile::OpenResult::kNoMemory: failure = Failure::kNoMemory; return os::FileReadResult::kNoMemory;
        case os::FolderFile::OpenResult::kNameTooLong:
            failure = Failure::kNameTooLong;
            return os::FileReadResult::kFailed;
    }
    const os::FileReadResult read = file.Read(bytes, kMostBytes, identity);
    failure = FailureOf(read);
    return read;
}

const char* CSettingFileImpl::FailureReason() const { return Describe(LastFailure()); }

bool CSettingFileImpl::EndBatch() {
    os::CriticalSectionGuard guard(lock_);
    Failure failure = failure_;
    const bool ended = EndBatch(failure);
    failure_ = failure;
    return ended;
}

bool CSettingFileImpl::EndBatch(Failure& failure) {
    os::CriticalSectionGuard guard(lock_);
    if (batch_ == nullptr) return false;
    bool ok = batch_->intact;
    try {
        // Whether the writes change the snapshot at all: only then is the
        // file locked, read again and replaced. Weighed on the snapshot as
        // read, the pass is kept, to serve again if the file is still the same.
        if (ok && !batch_->changed && batch_->applied < batch_->edits.size()) {
            const IniDocument::Edit* edits = batch_->edits.data() + batch_->applied;
            const std::size_t count = batch_->edits.size() - batch_->applied;
            batch_->changed = batch_->applied == 0 ? batch_->snapshot.PlanAll(edits, count)
                                                   : batch_->snapshot.WouldChange(edits, count);
        }
        if (ok && batch_->changed) ok = WriteEdits(failure);
    } catch (...) {
        failure = Failure::kNoMemory;
        ok = false;  // out of memory before the replace: the file is as it was
    }
    FinishBatch();
    return ok;
}

bool CSettingFileImpl::WriteEdits(Failure& failure) {
    // The lock file lies beside the file that is replaced, in the folder
    // that the batch opened.
    os::FileLock writers;
    switch (batch_->file.Lock(writers, kLockSuffix, kLockWaitMs)) {
        case os::FileLock::Result::kAcquired: break;
        case os::FileLock::Result::kNoMemory: failure = Failure::kNoMemory; return false;
        case os::FileLock::Result::kBusy: failure = Failure::kLockBusy; return false;
        case os::FileLock::Result::kUnavailable: failure = Failure::kNoLockFile; return false;
    }
    // Read again under the lock and the batch's writes made on what is there
    // now, so that what others wrote since the snapshot stays.
    std::string bytes;
    os::FileIdentity identity;
    const os::FileReadResult read = batch_->file.Read(bytes, kMostBytes, identity);
    if (read != os::FileReadResult::kRead && read != os::FileReadResult::kMissing) {
        failure = FailureOf(read);
        return false;
    }
    failure = Failure::kNotWritten;
    // Swapped out, not assigned: an assigned empty text would keep the old
    // one's buffer. A save holds at most two copies of the text.
    IniDocument current{std::string()};
    if (batch_->snapshot.HasPlan() && bytes == batch_->snapshot.Bytes()) {
        // Nobody wrote since the snapshot: the writes are made on it as
        // planned, without another pass, once the second copy has gone.
        std::string().swap(bytes);
        std::swap(current, batch_->snapshot);
        current.MakePlanned();
    } else {
        {
            IniDocument released{std::string()};
            std::swap(batch_->snapshot, released);
        }
        current = IniDocument(std::move(bytes));
        switch (current.SetAll(batch_->edits.data(), batch_->edits.size())) {
            case IniDocument::SetResult::kRefused: return false;
            case IniDocument::SetResult::kUnchanged: return true;
            case IniDocument::SetResult::kChanged: break;
        }
    }
    if (current.Bytes().size() > kMostBytes) {
        failure = Failure::kTooLarge;  // it could not be read back
        return false;
    }
    switch (batch_->file.Replace(current.Bytes(), identity)) {
        case os::FolderFile::ReplaceResult::kReplaced: return true;
        case os::FolderFile::ReplaceResult::kSwapped: failure = Failure::kSwapped; return false;
        case os::FolderFile::ReplaceResult::kNoMemory: failure = Failure::kNoMemory; return false;
        case os::FolderFile::ReplaceResult::kFailed: return false;
        case os::FolderFile::ReplaceResult::kNotCreated: failure = Failure::kTemporaryNotCreated; return false;
        case os::FolderFile::ReplaceResult::kNotWritten: failure = Failure::kTemporaryNotWritten; return false;
        case os::FolderFile::ReplaceResult::kNotFlushed: failure = Failure::kTemporaryNotFlushed; return false;
        case os::FolderFile::ReplaceResult::kNotClosed: failure = Failure::kTemporaryNotClosed; return false;
        case os::FolderFile::ReplaceResult::kNotMoved: failure = Failure::kTemporaryNotMoved; return false;
        case os::FolderFile::ReplaceResult::kDenied: failure = Failure::kWriteDenied; return false;
    }
    return false;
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
    if (!batch_->snapshot.Accepts(section, key, value)) return false;
    // Kept, not yet made: the snapshot is edited once for all of them.
    batch_->edits.push_back(IniDocument::Edit{section, key, value});
    return true;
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
            // The write was not kept: the batch must not go to the file without it.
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

bool CSettingFileImpl::GetValues(const std::string& section, const char* const keys[], std::size_t count,
                                 std::string values[], bool found[]) {
    os::CriticalSectionGuard guard(lock_);
    for (std::size_t k = 0; k < count; ++k) found[k] = false;
    try {
        if (batch_ != nullptr) {
            if (!batch_->intact) return false;
            batch_->Apply();
            batch_->snapshot.FindKeys(section, keys, count, values, found);
            return true;
        }
        if (fileName_.empty()) return false;
        std::string bytes;
        os::FolderFile file(*files_);
        os::FileIdentity identity;
        Failure failure = Failure::kNotWritten;
        const os::FileReadResult read = OpenAndRead(file, fileName_, BatchMode::kRead, bytes, identity, failure);
        failure_ = failure;
        if (read != os::FileReadResult::kRead && read != os::FileReadResult::kMissing) return false;
        IniDocument(std::move(bytes)).FindKeys(section, keys, count, values, found);
        return true;
    } catch (...) {
        for (std::size_t k = 0; k < count; ++k) found[k] = false;
        return false;
    }
}

bool CSettingFileImpl::GetValue(const std::string& section, const std::string& key, std::string& value) {
    os::CriticalSectionGuard guard(lock_);
    try {
        if (batch_ != nullptr) {
            if (!batch_->intact) return false;
            batch_->Apply();
            return batch_->snapshot.Find(section, key, value);
        }
        if (fileName_.empty()) return false;
        std::string bytes;
        os::FolderFile file(*files_);
        os::FileIdentity identity;
        Failure failure = Failure::kNotWritten;
        const os::FileReadResult read = OpenAndRead(file, fileName_, BatchMode::kRead, bytes, identity, failure);
        failure_ = failure;
        if (read != os::FileReadResult::kRead) return false;
        return IniDocument(std::move(bytes)).Find(section, key, value);
    } catch (...) {
        return false;
    }
}
