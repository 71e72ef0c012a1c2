#include "SettingFile.h"

#include <new>
#include <utility>
#include <vector>

#include "IniDocument.h"
#include "os/FileLock.h"
#include "os/FolderFile.h"
#include "os/WholeFile.h"

namespace {

CSettingFileImpl* theSettingFile = nullptr;

// How long a writer waits for another one before it gives up.
constexpr unsigned kLockWaitMs = 2000;

const char kLockSuffix[] = ".lock";

const char kForeignLink[] = "a link owned by another user in a shared folder";
const char kBadLink[] = "a loop of links or a folder that cannot be opened";
const char kLockNotTaken[] = "the writers' lock could not be taken";
const char kSwapped[] = "the file was replaced by someone else while it was saved";
const char kNotWritten[] = "the file could not be written";
const char kNotCreated[] = "the temporary file beside it could not be created";
const char kTemporaryNotWritten[] = "the temporary file could not be written";
const char kNotFlushed[] = "the temporary file could not be flushed to the disk";
const char kNotClosed[] = "the temporary file could not be closed";
const char kNotMoved[] = "the temporary file could not be renamed into its place";
const char kNoMemory[] = "out of memory";
const char kNoName[] = "no file name";
const char kInBatch[] = "another batch is in progress";

}  // namespace

struct CSettingFileImpl::Batch {
    struct Edit {
        std::string section;
        std::string key;
        std::string value;
    };

    BatchMode mode = BatchMode::kRead;
    // The file, its links followed once: every later step works on this one.
    os::FolderFile file;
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
        failure_ = nullptr;
    } catch (...) {
        failure_ = kNoMemory;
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
        // An empty name after a SetFileName that ran out of memory: say so.
        failure_ = batch_ != nullptr ? kInBatch : failure_ == kNoMemory ? kNoMemory : kNoName;
        lock_.Leave();
        return false;
    }
    try {
        failure_ = kNoMemory;
        batch_ = new Batch();
        batch_->mode = mode;
        // No file lock yet: the snapshot serves the batch's reads, and only a
        // batch that changes something needs the lock, at its end.
        std::string bytes;
        os::FileIdentity identity;
        const os::FileReadResult read = OpenAndRead(batch_->file, bytes, identity);
        if (read != os::FileReadResult::kRead && read != os::FileReadResult::kMissing) {
            FinishBatch();
            return false;
        }
        batch_->intact = true;
        batch_->snapshot = IniDocument(std::move(bytes));
        failure_ = nullptr;
        return true;
    } catch (...) {
        failure_ = kNoMemory;
        FinishBatch();
        return false;
    }
}

os::FileReadResult CSettingFileImpl::OpenAndRead(os::FolderFile& file, std::string& bytes, os::FileIdentity& identity) {
    switch (file.Open(fileName_)) {
        case os::FolderFile::OpenResult::kOpened:
        case os::FolderFile::OpenResult::kMissingFolder: break;
        case os::FolderFile::OpenResult::kForeignLink: failure_ = kForeignLink; return os::FileReadResult::kFailed;
        case os::FolderFile::OpenResult::kFailed: failure_ = kBadLink; return os::FileReadResult::kFailed;
        case os::FolderFile::OpenResult::kNoMemory: failure_ = kNoMemory; return os::FileReadResult::kNoMemory;
    }
    const os::FileReadResult read = file.Read(bytes, kMostBytes, identity);
    failure_ = read == os::FileReadResult::kRead || read == os::FileReadResult::kMissing ? nullptr
                                                                                         : os::DescribeReadResult(read);
    return read;
}

const char* CSettingFileImpl::FailureReason() const { return failure_ != nullptr ? failure_ : kNotWritten; }

bool CSettingFileImpl::EndBatch() {
    os::CriticalSectionGuard guard(lock_);
    if (batch_ == nullptr) return false;
    bool ok = batch_->intact;
    try {
        if (ok && batch_->changed) ok = WriteEdits();
    } catch (...) {
        failure_ = kNoMemory;
        ok = false;  // out of memory before the replace: the file is as it was
    }
    FinishBatch();
    return ok;
}

bool CSettingFileImpl::WriteEdits() {
    failure_ = kLockNotTaken;
    // The lock file lies beside the file that is replaced, in the folder
    // that the batch opened.
    os::FileLock writers;
    switch (batch_->file.Lock(writers, kLockSuffix, kLockWaitMs)) {
        case os::FileLock::Result::kAcquired: break;
        case os::FileLock::Result::kNoMemory: failure_ = kNoMemory; return false;
        case os::FileLock::Result::kBusy:
        case os::FileLock::Result::kUnavailable: return false;
    }
    // Read again under the lock and the batch's writes made on what is there
    // now, so that what others wrote since the snapshot stays.
    std::string bytes;
    os::FileIdentity identity;
    const os::FileReadResult read = batch_->file.Read(bytes, kMostBytes, identity);
    if (read != os::FileReadResult::kRead && read != os::FileReadResult::kMissing) {
        failure_ = os::DescribeReadResult(read);
        return false;
    }
    failure_ = kNotWritten;
    IniDocument current(std::move(bytes));
    bool changed = false;
    for (const Batch::Edit& edit : batch_->edits) {
        switch (current.Set(edit.section, edit.key, edit.value)) {
            case IniDocument::SetResult::kRefused: return false;
            case IniDocument::SetResult::kUnchanged: break;
            case IniDocument::SetResult::kChanged: changed = true; break;
        }
    }
    if (!changed) return true;
    if (current.Bytes().size() > kMostBytes) {
        failure_ = os::DescribeReadResult(os::FileReadResult::kTooLarge);  // it could not be read back
        return false;
    }
    switch (batch_->file.Replace(current.Bytes(), identity)) {
        case os::FolderFile::ReplaceResult::kReplaced: return true;
        case os::FolderFile::ReplaceResult::kSwapped: failure_ = kSwapped; return false;
        case os::FolderFile::ReplaceResult::kNoMemory: failure_ = kNoMemory; return false;
        case os::FolderFile::ReplaceResult::kFailed: return false;
        case os::FolderFile::ReplaceResult::kNotCreated: failure_ = kNotCreated; return false;
        case os::FolderFile::ReplaceResult::kNotWritten: failure_ = kTemporaryNotWritten; return false;
        case os::FolderFile::ReplaceResult::kNotFlushed: failure_ = kNotFlushed; return false;
        case os::FolderFile::ReplaceResult::kNotClosed: failure_ = kNotClosed; return false;
        case os::FolderFile::ReplaceResult::kNotMoved: failure_ = kNotMoved; return false;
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
        os::FolderFile file;
        os::FileIdentity identity;
        if (OpenAndRead(file, bytes, identity) != os::FileReadResult::kRead) return false;
        return IniDocument(std::move(bytes)).Find(section, key, value);
    } catch (...) {
        return false;
    }
}
