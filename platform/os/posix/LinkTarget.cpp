#include "os/LinkTarget.h"

#include <cerrno>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

// As many links as the kernel follows in one path.
constexpr int kMostLinks = 40;

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A sticky folder that everyone may write: anyone may plant a link there.
// Such a link is followed only when it is ours or the folder owner's.
bool MayFollow(const std::string& link, const struct stat& linkInfo) {
    if (linkInfo.st_uid == geteuid()) return true;
    struct stat folder {};
    if (stat(FolderOf(link).c_str(), &folder) != 0) return false;
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || linkInfo.st_uid == folder.st_uid;
}

}  // namespace

LinkResolution ResolveLinkTarget(const std::string& path, std::string& target) {
    try {
        std::string current = path;
        for (int hop = 0; hop <= kMostLinks; ++hop) {
            struct stat info {};
            if (lstat(current.c_str(), &info) != 0) {
                if (errno != ENOENT && errno != ENOTDIR) return LinkResolution::kFailed;
                target = current;  // missing: a new file, or a dangling link's target
                return LinkResolution::kResolved;
            }
            if (!S_ISLNK(info.st_mode)) {
                target = current;
                return LinkResolution::kResolved;
            }
            if (!MayFollow(current, info)) return LinkResolution::kForeignLink;
            std::vector<char> buffer(static_cast<std::size_t>(info.st_size) + 2);
            const ssize_t length = readlink(current.c_str(), buffer.data(), buffer.size());
            // A link changed between lstat and readlink: too odd to follow.
            if (length < 0 || static_cast<std::size_t>(length) >= buffer.size()) return LinkResolution::kFailed;
            const std::string link(buffer.data(), static_cast<std::size_t>(length));
            if (link.empty()) return LinkResolution::kFailed;
            const std::size_t slash = current.rfind('/');
            if (link[0] == '/' || slash == std::string::npos) {
                current = link;
            } else {
                current = current.substr(0, slash + 1) + link;
            }
        }
        return LinkResolution::kFailed;
    } catch (...) {
        return LinkResolution::kNoMemory;  // nothing else throws here
    }
}

}  // namespace os
