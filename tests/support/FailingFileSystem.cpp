// SPDX-License-Identifier: MIT
#include "FailingFileSystem.h"

#include <utility>

namespace testing_support {

using os::FileStatus;

// Lets skip calls of this kind through, then fails the next times calls with status. With skip 1
// and times 2, the first call succeeds, the second and third fail, and the fourth reaches the real
// file system again. A new plan replaces the earlier one for the same kind.
void FailingFileSystem::Fail(FileCall call, FileStatus status, int skip, int times) {
    std::lock_guard<std::mutex> guard(mutex_);
    plans_[static_cast<std::size_t>(call)] = Planned{status, skip, times};
}

// The action runs once, ahead of the next call of this kind, and a second one set before then
// replaces it.
void FailingFileSystem::Before(FileCall call, std::function<void(const std::string&)> action) {
    std::lock_guard<std::mutex> guard(mutex_);
    actions_[static_cast<std::size_t>(call)] = std::move(action);
}

void FailingFileSystem::Clear() {
    std::lock_guard<std::mutex> guard(mutex_);
    plans_ = {};
    counts_ = {};
    actions_ = {};
}

// Includes calls that were made to fail, since ShouldFail counts before it looks at the plan.
int FailingFileSystem::Count(FileCall call) const {
    std::lock_guard<std::mutex> guard(mutex_);
    return counts_[static_cast<std::size_t>(call)];
}

bool FailingFileSystem::ShouldFail(FileCall call, const std::string& name, FileStatus& status) {
    const auto index = static_cast<std::size_t>(call);
    std::function<void(const std::string&)> action;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // The swap empties the slot, so the action runs once and does not start itself again if it
        // makes a call of the same kind.
        action.swap(actions_[index]);
    }
    if (action) action(name);  // outside the lock: it may make calls of its own
    // Taken again only after the action, so a plan that the action sets or clears already applies
    // to this call, and calls made by the action are counted first.
    std::lock_guard<std::mutex> guard(mutex_);
    ++counts_[index];
    Planned& plan = plans_[index];
    if (plan.times == 0) return false;
    if (plan.skip > 0) {
        --plan.skip;
        return false;
    }
    --plan.times;
    status = plan.status;
    return true;
}

FileStatus FailingFileSystem::OpenFolder(const std::string& path, os::FileUse use, os::FileFolder& folder) {
    FileStatus status = FileStatus::kOk;
    if (ShouldFail(FileCall::kOpenFolder, path, status)) return status;
    return real_.OpenFolder(path, use, folder);
}

// Goes straight through: closing a folder has no plan, action or count.
void FailingFileSystem::CloseFolder(os::FileFolder& folder) { real_.CloseFolder(folder); }

FileStatus FailingFileSystem::Read(const os::FileFolder& folder, const std::string& name, std::size_t mostBytes,
                                   std::string& contents, os::FileIdentity& identity) {
    FileStatus status = FileStatus::kOk;
    if (ShouldFail(FileCall::kRead, name, status)) return status;
    return real_.Read(folder, name, mostBytes, contents, identity);
}

// A planned failure returns at once, without waiting for timeoutMs, and leaves lock as the caller
// passed it.
FileStatus FailingFileSystem::Lock(const os::FileFolder& folder, const std::string& name, unsigned timeoutMs,
                                   os::FileLock& lock) {
    FileStatus status = FileStatus::kOk;
    if (ShouldFail(FileCall::kLock, name, status)) return status;
    return real_.Lock(folder, name, timeoutMs, lock);
}

FileStatus FailingFileSystem::CreateTemporary(const os::FileFolder& folder, const std::string& name,
                                              const os::FileIdentity& replaced, os::NewFile& file) {
    FileStatus status = FileStatus::kOk;
    if (ShouldFail(FileCall::kCreateTemporary, file.name, status)) return status;
    return real_.CreateTemporary(folder, name, replaced, file);
}

// A planned failure comes before the real write, so none of contents reaches the file through this
// call.
FileStatus FailingFileSystem::Write(os::NewFile& file, const std::string& contents) {
    FileStatus status = FileStatus::kOk;
    if (ShouldFail(FileCall::kWrite, file.name, status)) return status;
    return real_.Write(file, contents);
}

FileStatus FailingFileSystem::Flush(os::NewFile& file) {
    FileStatus status = FileStatus::kOk;
    if (ShouldFail(FileCall::kFlush, file.name, status)) return status;
    return real_.Flush(file);
}

FileStatus FailingFileSystem::Close(os::NewFile& file) {
    FileStatus status = FileStatus::kOk;
    const bool fail = ShouldFail(FileCall::kClose, file.name, status);
    // The real close runs even when a failure is planned, so that the open file is not leaked. The
    // planned status then hides the real result.
    const FileStatus closed = real_.Close(file);
    return fail ? status : closed;
}

FileStatus FailingFileSystem::Replace(const os::FileFolder& folder, const std::string& temporary,
                                      const std::string& name, const os::FileIdentity& replaced) {
    FileStatus status = FileStatus::kOk;
    // A planned failure skips the real replacement, so the temporary file is still there for the
    // caller to deal with.
    if (ShouldFail(FileCall::kReplace, name, status)) return status;
    return real_.Replace(folder, temporary, name, replaced);
}

FileStatus FailingFileSystem::FlushFolder(const os::FileFolder& folder, const std::string& name) {
    FileStatus status = FileStatus::kOk;
    if (ShouldFail(FileCall::kFlushFolder, name, status)) return status;
    return real_.FlushFolder(folder, name);
}

// There is no status to return, so a planned failure shows only in the file being left in place.
void FailingFileSystem::Remove(const os::FileFolder& folder, const std::string& name) {
    FileStatus ignored = FileStatus::kOk;
    if (ShouldFail(FileCall::kRemove, name, ignored)) return;
    real_.Remove(folder, name);
}

}  // namespace testing_support
