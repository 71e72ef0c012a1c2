// SPDX-License-Identifier: MIT
#include "LinkedFolder.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>
#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif

namespace os {

namespace {

// As many links as the kernel follows in one path.
constexpr int kMostLinks = 40;

// A descriptor closed when it goes out of scope, errno kept.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return fd_; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset(int fd = -1) {
        if (fd_ >= 0) {
            const int error = errno;
            close(fd_);
            errno = error;
        }
        fd_ = fd;
    }

private:
    int fd_;
};

// A sticky folder that everyone may write: anyone may plant a link there.
// Such a link is followed only when it is ours or the folder owner's.
bool MayFollow(int folder, const struct stat& link) {
    if (link.st_uid == geteuid()) return true;
    struct stat info {};
    if (fstat(folder, &info) != 0) return false;
    const bool shared = (info.st_mode & S_ISVTX) != 0 && (info.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == info.st_uid;
}

// The kernel's own links (/proc/PID/root, /proc/PID/cwd, /proc/PID/fd/N and
// everything else of procfs, so also /dev/fd/N and /dev/stdin, which lead
// there): the kernel takes each to the object it stands for, and its text
// need not be a path to that object (another mount namespace's root shows as
// "/", a deleted file as "... (deleted)", a pipe as "pipe:[...]"). They are
// followed by the kernel's own step, never by their text.
constexpr long kProcfsMagic = 0x9fa0;

bool OnProcfs(int fd) {
    struct statfs info {};
    return fstatfs(fd, &info) == 0 && static_cast<long>(info.f_type) == kProcfsMagic;
}

// The names of a path, last first, so that the next one is at the back.
void PushNames(const std::string& path, std::vector<std::string>& pending) {
    std::size_t end = path.size();
    while (end > 0) {
        const std::size_t slash = path.rfind('/', end - 1);
        const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
        if (end > begin) pending.emplace_back(path, begin, end - begin);
        if (slash == std::string::npos) break;
        end = slash;
    }
}

int OpenStart(const std::string& path) {
    return open(!path.empty() && path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// One step from folder through name: into a folder, or through a link that
// may be followed (its names pushed, from the root when it is absolute).
// Anything but kResolved with errno set.
LinkResolution StepInto(Descriptor& folder, const std::string& name, std::vector<std::string>& pending, int& links) {
    Descriptor next(openat(folder.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (next.Get() < 0)
        return errno == ENOENT || errno == ENOTDIR ? LinkResolution::kMissingFolder : LinkResolution::kFailed;
    struct stat info {};
    if (fstat(next.Get(), &info) != 0) return LinkResolution::kFailed;
    if (S_ISDIR(info.st_mode)) {
        folder.Reset(next.Release());
        return LinkResolution::kResolved;
    }
    if (!S_ISLNK(info.st_mode)) {
        errno = ENOTDIR;
        return LinkResolution::kMissingFolder;
    }
    if (!MayFollow(folder.Get(), info)) return LinkResolution::kForeignLink;
    if (++links > kMostLinks) {
        errno = ELOOP;
        return LinkResolution::kFailed;
    }
    if (OnProcfs(next.Get())) {
        // Stepped through by the kernel itself, into the folder it stands for.
        Descriptor through(openat(folder.Get(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (through.Get() < 0)
            return errno == ENOENT || errno == ENOTDIR ? LinkResolution::kMissingFolder : LinkResolution::kFailed;
        folder.Reset(through.Release());
        return LinkResolution::kResolved;
    }
    // Read from the link opened above, so that it is the one judged. Links
    // of the system's own (in /proc) tell no size: the buffer grows.
    std::vector<char> text(static_cast<std::size_t>(info.st_size) + 64);
    ssize_t length = 0;
    for (;;) {
        length = readlinkat(next.Get(), "", text.data(), text.size());
        if (length < 0) return LinkResolution::kFailed;
        if (static_cast<std::size_t>(length) < text.size()) break;
        if (text.size() > 65536) {
            errno = ENAMETOOLONG;
            return LinkResolution::kFailed;
        }
        text.resize(text.size() * 2);
    }
    if (length == 0) {
        errno = ENOENT;  // an empty link leads nowhere
        return LinkResolution::kFailed;
    }
    const std::string target(text.data(), static_cast<std::size_t>(length));
    if (target[0] == '/') {
        folder.Reset(OpenStart(target));
        if (folder.Get() < 0) return LinkResolution::kFailed;
    }
    PushNames(target, pending);
    return LinkResolution::kResolved;
}

// Name by name from the start of path, each link judged where it lies.
LinkResolution Walk(const std::string& path, int& folderOut, std::string& nameOut, bool& systemLink) {
    Descriptor folder(OpenStart(path));
    if (folder.Get() < 0) return LinkResolution::kFailed;
    std::vector<std::string> pending;
    PushNames(path, pending);
    int links = 0;
    while (!pending.empty()) {
        const std::string name = std::move(pending.back());
        pending.pop_back();
        if (name == ".") continue;
        if (!pending.empty() || name == "..") {
            const LinkResolution step = StepInto(folder, name, pending, links);
            if (step != LinkResolution::kResolved) return step;
            continue;
        }
        // The file's own name: a link there is followed as well; anything
        // else (a missing name included) is the file.
        struct stat info {};
        if (fstatat(folder.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return LinkResolution::kFailed;
        } else if (S_ISLNK(info.st_mode)) {
            if (OnProcfs(folder.Get())) {
                // The kernel's own link is the file's name: reads open the
                // file through it; nothing can replace what it leads to.
                if (!MayFollow(folder.Get(), info)) return LinkResolution::kForeignLink;
                systemLink = true;
            } else {
                // The link's last name becomes the file's.
                const LinkResolution step = StepInto(folder, name, pending, links);
                if (step != LinkResolution::kResolved) return step;
                continue;
            }
        }
        nameOut = name;
        const int opened = openat(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (opened < 0) return LinkResolution::kFailed;
        folderOut = opened;
        return LinkResolution::kResolved;
    }
    errno = EISDIR;  // a path of folders only ("/", "a/.."): no file's name
    return LinkResolution::kFailed;
}

#ifdef SYS_openat2
std::atomic<bool> noOpenat2{false};
#endif

}  // namespace

#ifdef SYS_openat2
int OpenWithoutLinks(const std::string& path, int flags) {
    if (noOpenat2.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return -1;
    }
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long fd = syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    // Missing, or refused by a filter that knows no better (EPERM); E2BIG and
    // EINVAL from a kernel that knows an older open_how.
    if (errno == ENOSYS || errno == EPERM || errno == E2BIG || errno == EINVAL) {
        noOpenat2.store(true, std::memory_order_relaxed);
        errno = ENOSYS;
    }
    return -1;
}
#else
int OpenWithoutLinks(const std::string&, int) {
    errno = ENOSYS;
    return -1;
}
#endif

LinkResolution OpenLinkedFolder(const std::string& path, int& folder, std::string& name, bool& systemLink) {
    systemLink = false;
    try {
        const std::size_t slash = path.rfind('/');
        const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
        if (last.empty() || last == "." || last == "..") {
            errno = EISDIR;
            return LinkResolution::kFailed;
        }
        // The common case: no link anywhere, two calls.
        Descriptor opened(OpenWithoutLinks(slash == std::string::npos ? "."
                                           : slash == 0               ? "/"
                                                                      : path.substr(0, slash),
                                           O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (opened.Get() < 0) {
            if (errno == ENOENT || errno == ENOTDIR) return LinkResolution::kMissingFolder;
            if (errno != ELOOP && errno != ENOSYS) return LinkResolution::kFailed;
            return Walk(path, folder, name, systemLink);
        }
        struct stat info {};
        if (fstatat(opened.Get(), last.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
            return Walk(path, folder, name, systemLink);
        name = last;
        folder = opened.Release();
        return LinkResolution::kResolved;
    } catch (...) {
        return LinkResolution::kNoMemory;  // nothing else throws here
    }
}

}  // namespace os
