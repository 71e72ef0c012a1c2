// SPDX-License-Identifier: MIT
// The client's settings-file facility: values kept by section and key in one
// INI file at a time, shared by every component of the process and with other
// programs that edit the same file.
//
// The file is in the dialect of Windows' profile functions (see IniDocument.h).
// A write changes only the line of its key (or adds the key or its section)
// and replaces the file in one atomic, flushed step, so others' changes and
// every other byte survive, and a crash leaves the old file or the new one.
// A missing file reads as empty and is not created by a read. A new file is
// readable and writable by its owner only.
//
// Batches: between BeginBatch and EndBatch every read comes from one snapshot
// of the file, read once at the start, and sees the batch's own writes; the
// writes reach the file together in one replace at the end (none when
// nothing changed). Outside a batch each call reads the file afresh, and each
// write is a batch of its own.
//
// Writers lock: a write batch that changed something takes an exclusive
// advisory lock on "<file>.lock" beside the file, reads the file again, makes
// its writes on what is there now and replaces it, then lets go, so two
// processes writing one file never undo each other's changes. It waits at
// most two seconds for another writer, then fails. Readers take no lock.
//
// Links: a file reached through a symbolic link (or a chain of them) is read
// and replaced where the links lead, in the target's own folder; the links
// stay links. A dangling link is written through to the path it names. Links
// are followed once, when a batch (or a read) begins; from then on every step
// works in that folder on the file's own name and follows no link put there.
// A link in a sticky folder that everyone may write is followed only when it
// belongs to this process's effective user or to the folder's owner. A write
// is refused when the file it would replace is no longer the one it read.
//
// Files that cannot be read: a file that exists but is no regular file, may
// not be read, is larger than kMostBytes, or fails to read (or memory runs
// out) begins no batch and is never written; FailureReason says why.
//
// Threads: the object may be used from several threads; a batch belongs to
// the thread that began it, and other threads' calls wait until it ends.
// SetFileName, FailureReason and LastFailure are shared by every caller: a
// caller that another thread may meet names its file with the batch and reads
// the batch's own outcome (CSettingFileBatch with a file name).
#ifndef COMMONELEMENT_SETTINGFILE_H
#define COMMONELEMENT_SETTINGFILE_H

#include <atomic>
#include <cstddef>
#include <string>

#include "CommonElementExport.h"
#include "os/CriticalSection.h"

namespace os {
class FileSystem;
class FolderFile;
struct FileIdentity;
enum class FileReadResult;
}  // namespace os

OS_OWN_NAMES_BEGIN

class COMMONELEMENT_API CSettingFileImpl {
public:
    enum class BatchMode {
        kRead,  // no lock; writes are refused
        kWrite,
    };

    // A larger file is refused, read and written alike: a settings file holds
    // a few hundred bytes, and the bound keeps a planted or broken one from
    // costing the process unbounded memory and time.
    static constexpr std::size_t kMostBytes = std::size_t(1) << 20;

    // The process-wide object, created on first use; null when it cannot be made.
    static CSettingFileImpl* instance();
    static void destroy();

    // The file-system calls that every later load and save is made of; null
    // gives back the system's own. Waits for a batch in progress to end.
    void UseFileSystem(os::FileSystem* files);

    // Selects the file that the following calls use. False for an empty name,
    // no memory (the calls then reach no file until a name is set) or a batch
    // in progress (the name stays).
    bool SetFileName(const std::string& fileName);
    // Stores the value; true once the file on disk holds it (in a batch: once
    // the batch holds it). False, leaving the file as it was, for a value with
    // CR or LF, a section or key that is empty or holds ']', '=', CR or LF (or
    // a key starting with '[' or ';'), a missing folder, a file that cannot be
    // read or may not be written, or the lock held by another writer too long.
    bool SetValue(const std::string& section, const std::string& key, const std::string& value);
    // The number as decimal text.
    bool SetValue(const std::string& section, const std::string& key, int value);
    // True with value filled when the key is present; otherwise value is left alone.
    bool GetValue(const std::string& section, const std::string& key, std::string& value);
    // GetValue for count keys of one section, found in one pass over the
    // file's text: found[k] tells whether keys[k] is present, and values[k]
    // then holds its value (left alone otherwise). False, with nothing found,
    // when the file cannot be read or memory runs out.
    bool GetValues(const std::string& section, const char* const keys[], std::size_t count, std::string values[],
                   bool found[]);

    // Starts a batch on the file named last. False, with no batch begun, when
    // no file is named, a batch is already in progress, memory runs out or
    // the file exists but cannot be read (see FailureReason). A missing file
    // begins a batch that reads no keys.
    bool BeginBatch(BatchMode mode);
    // Ends the batch. A write batch with changes replaces the file once. True
    // when the file holds every value stored in the batch; false, with the
    // file as it was, when it could not be read, the lock could not be had
    // or the replace failed.
    bool EndBatch();
    // The same batch on fileName, which the batch keeps from start to end
    // whatever SetFileName is called with meanwhile (it changes no one's
    // file name); the outcome goes to failure alone (kNotWritten on success).
    enum class Failure;
    bool BeginBatch(BatchMode mode, const std::string& fileName, Failure& failure);
    bool EndBatch(Failure& failure);
    // Ends the batch without writing anything.
    void CancelBatch();
    // Why the last batch could not begin or write (Describe of
    // LastFailure). Meaningful right after a failed BeginBatch or EndBatch.
    const char* FailureReason() const;

    // The same reason, for a caller that tells them apart.
    enum class Failure {
        kNotWritten,  // the replace failed, or nothing more is known
        kNoName,
        kInBatch,
        kNoMemory,
        kDenied,
        kNotRegular,
        kTooLarge,
        kReadError,
        kForeignLink,
        kSystemLink,  // a save through a link of the kernel's own (/proc/PID/fd/N)
        kBadLink,
        kLockBusy,
        kNoLockFile,
        kSwapped,
        kTemporaryNotCreated,
        kTemporaryNotWritten,
        kTemporaryNotFlushed,
        kTemporaryNotClosed,
        kTemporaryNotMoved,
        kNameTooLong,  // the path, or a name on it, is longer than the system allows
        kWriteDenied,  // the file may be there to read, but may not be written
    };
    Failure LastFailure() const { return failure_.load(std::memory_order_relaxed); }
    // The failure in a few English words, for a trace line or a host's
    // reason (never null; the same text for as long as the library is loaded).
    static const char* Describe(Failure failure);

private:
    struct Batch;

    CSettingFileImpl();
    ~CSettingFileImpl();

    // Stores the value in the batch's snapshot and notes the write.
    bool SetInBatch(const std::string& section, const std::string& key, const std::string& value);
    // Under the writers' lock: reads the file again, makes the batch's writes
    // on it and replaces it when they change it. Throws bad_alloc only.
    bool WriteEdits(Failure& failure);
    // Lets the batch go and leaves lock_ as often as BeginBatch entered it.
    void FinishBatch();
    // Opens the named file (links followed once) and reads it, noting why it failed.
    os::FileReadResult OpenAndRead(os::FolderFile& file, const std::string& fileName, BatchMode mode,
                                   std::string& bytes, os::FileIdentity& identity, Failure& failure);

    // Guards fileName_ and batch_ and every read or write of the file; held by
    // a batch's thread from BeginBatch to its end. Taken before the writers'
    // file lock.
    os::CriticalSection lock_;
    std::string fileName_;
    os::FileSystem* files_;
    Batch* batch_ = nullptr;
    // The outcome of the calls that name no file; written under lock_, read
    // by FailureReason and LastFailure without it.
    std::atomic<Failure> failure_{Failure::kNotWritten};
};

// A batch for the life of a scope: Commit() ends it and writes; leaving the
// scope without Commit() writes nothing. Given a file name, the batch works on
// that file and keeps its own outcome (Failure, FailureReason); without one,
// on the file named last, with the outcome in the shared object.
class CSettingFileBatch {
public:
    CSettingFileBatch(CSettingFileImpl& file, CSettingFileImpl::BatchMode mode)
        : file_(file), named_(false), open_(file.BeginBatch(mode)) {}
    CSettingFileBatch(CSettingFileImpl& file, const std::string& fileName, CSettingFileImpl::BatchMode mode)
        : file_(file), named_(true), open_(file.BeginBatch(mode, fileName, failure_)) {}
    ~CSettingFileBatch() {
        if (open_) file_.CancelBatch();
    }
    CSettingFileBatch(const CSettingFileBatch&) = delete;
    CSettingFileBatch& operator=(const CSettingFileBatch&) = delete;

    bool Begun() const { return open_; }
    bool Commit() {
        if (!open_) return false;
        open_ = false;
        return named_ ? file_.EndBatch(failure_) : file_.EndBatch();
    }
    // Why this batch could not begin or write; kNotWritten while nothing failed.
    CSettingFileImpl::Failure Failure() const { return named_ ? failure_ : file_.LastFailure(); }
    const char* FailureReason() const { return CSettingFileImpl::Describe(Failure()); }

private:
    CSettingFileImpl& file_;
    const bool named_;
    CSettingFileImpl::Failure failure_ = CSettingFileImpl::Failure::kNotWritten;
    bool open_;
};

OS_OWN_NAMES_END

#endif
