// SPDX-License-Identifier: MIT
// The system's file calls with any of them failing on demand, on every
// system: the settings file takes it in place of its own
// (CSettingFileImpl::UseFileSystem), so a test can make one step of a save or
// a load fail, or act at a known point between two steps, and see what is
// left behind.
#ifndef TESTS_SUPPORT_FAILINGFILESYSTEM_H
#define TESTS_SUPPORT_FAILINGFILESYSTEM_H

#include <array>
#include <functional>
#include <mutex>
#include <string>

#include "os/FileSystem.h"

namespace testing_support {

enum class FileCall {
    kOpenFolder,
    kRead,
    kLock,
    kCreateTemporary,
    kWrite,
    kFlush,
    kClose,
    kReplace,
    kFlushFolder,
    kRemove,
};

class FailingFileSystem final : public os::FileSystem {
public:
    FailingFileSystem() = default;

    // The call of that kind after the next `skip` ones returns status instead,
    // `times` times in a row; the real call is not made (a Close still closes).
    void Fail(FileCall call, os::FileStatus status, int skip = 0, int times = 1);
    // action(name) runs once, just before the next call of that kind, with the
    // name that call works on.
    void Before(FileCall call, std::function<void(const std::string& name)> action);
    // Ends every failure and action still pending and resets the counts.
    void Clear();
    // How many calls of that kind were made since the last clear, failed ones too.
    int Count(FileCall call) const;

    os::FileStatus OpenFolder(const std::string& path, os::FileUse use, os::FileFolder& folder) override;
    void CloseFolder(os::FileFolder& folder) override;
    os::FileStatus Read(const os::FileFolder& folder, const std::string& name, std::size_t mostBytes,
                        std::string& contents, os::FileIdentity& identity) override;
    os::FileStatus Lock(const os::FileFolder& folder, const std::string& name, unsigned timeoutMs,
                        os::FileLock& lock) override;
    os::FileStatus CreateTemporary(const os::FileFolder& folder, const std::string& name,
                                   const os::FileIdentity& replaced, os::NewFile& file) override;
    os::FileStatus Write(os::NewFile& file, const std::string& contents) override;
    os::FileStatus Flush(os::NewFile& file) override;
    os::FileStatus Close(os::NewFile& file) override;
    os::FileStatus Replace(const os::FileFolder& folder, const std::string& temporary, const std::string& name,
                           const os::FileIdentity& replaced) override;
    os::FileStatus FlushFolder(const os::FileFolder& folder, const std::string& name) override;
    void Remove(const os::FileFolder& folder, const std::string& name) override;

private:
    struct Planned {
        os::FileStatus status = os::FileStatus::kOk;
        int skip = 0;
        int times = 0;
    };
    static constexpr std::size_t kCalls = static_cast<std::size_t>(FileCall::kRemove) + 1;

    // Runs the call's pending action, counts the call and says whether it is
    // to fail (with status set).
    bool ShouldFail(FileCall call, const std::string& name, os::FileStatus& status);

    os::FileSystem& real_ = os::RealFileSystem();
    mutable std::mutex mutex_;
    std::array<Planned, kCalls> plans_{};
    std::array<int, kCalls> counts_{};
    std::array<std::function<void(const std::string&)>, kCalls> actions_{};
};

}  // namespace testing_support

#endif
