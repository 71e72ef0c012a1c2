// SPDX-License-Identifier: MIT
// Every failure of the settings-file facility in words, once: the trace lines
// and the component's reasons for its host both take them from here.
#include <cstdio>

#include "SettingFile.h"
#include "SettingFileBounds.h"

namespace {

using Failure = CSettingFileImpl::Failure;

// The texts that carry the facility's own bounds, written from them once, at
// first use, into storage that needs no memory and is never freed.
struct BoundTexts {
    char tooLarge[96];
    char lockBusy[112];
    char noLockFile[160];
};

BoundTexts MakeBoundTexts() {
    BoundTexts texts{};
    std::snprintf(texts.tooLarge, sizeof texts.tooLarge, "over the size bound of %zu bytes (%zu MiB)",
                  CSettingFileImpl::kMostBytes, CSettingFileImpl::kMostBytes >> 20);
    std::snprintf(texts.lockBusy, sizeof texts.lockBusy,
                  "another writer held its lock file (%s) for the whole %g s wait", kLockSuffix, kLockWaitMs / 1000.0);
    std::snprintf(texts.noLockFile, sizeof texts.noLockFile,
                  "its lock file (%s) could not be created: the folder is missing or not writable, or something "
                  "else is in its place",
                  kLockSuffix);
    return texts;
}

const BoundTexts& Bounds() {
    static const BoundTexts texts = MakeBoundTexts();
    return texts;
}

}  // namespace

const char* CSettingFileImpl::Describe(Failure failure) {
    switch (failure) {
        case Failure::kNotWritten: break;
        case Failure::kNoName: return "no file name";
        case Failure::kInBatch: return "busy with another batch";
        case Failure::kNoMemory: return "out of memory";
        case Failure::kDenied: return "permission denied";
        case Failure::kWriteDenied: return "permission denied: it may not be written";
        case Failure::kNotRegular: return "not a regular file (a folder, FIFO or device)";
        case Failure::kTooLarge: return Bounds().tooLarge;
        case Failure::kReadError: return "I/O error while reading it";
        case Failure::kForeignLink: return "a link owned by another user in a folder that everyone may write, refused";
        case Failure::kSystemLink:
            return "a link of the system's own in the file's place (/proc/PID/fd/N, /dev/fd/N, /dev/stdin), which "
                   "stands for an open file that a save cannot replace, refused";
        case Failure::kBadLink: return "a loop of links, or a folder on its way that cannot be opened";
        case Failure::kNameTooLong:
            return "the name is longer than the system allows (the whole path, or one name on it)";
        case Failure::kLockBusy: return Bounds().lockBusy;
        case Failure::kNoLockFile: return Bounds().noLockFile;
        case Failure::kSwapped: return "replaced by someone else during the save";
        case Failure::kTemporaryNotCreated: return "the temporary file beside it could not be created";
        case Failure::kTemporaryNotWritten:
            return "the temporary file could not be written (a full disk or an I/O error)";
        case Failure::kTemporaryNotFlushed: return "the temporary file could not be flushed to the disk";
        case Failure::kTemporaryNotClosed: return "the temporary file could not be closed";
        case Failure::kTemporaryNotMoved: return "the temporary file could not be renamed into its place";
    }
    // The replace itself failed; the system does not say whether for want of
    // permission or of space.
    return "could not be written (no permission to write it, or an I/O error)";
}
