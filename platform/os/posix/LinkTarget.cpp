#include "os/LinkTarget.h"

#include <cerrno>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

// As many links as the kernel follows in one path.
constexpr int kMostLinks = 40;

}  // namespace

bool ResolveLinkTarget(const std::string& path, std::string& target) {
    try {
        std::string current = path;
        for (int hop = 0; hop <= kMostLinks; ++hop) {
            struct stat info {};
            if (lstat(current.c_str(), &info) != 0) {
                if (errno != ENOENT && errno != ENOTDIR) return false;
                target = current;  // missing: a new file, or a dangling link's target
                return true;
            }
            if (!S_ISLNK(info.st_mode)) {
                target = current;
                return true;
            }
            std::vector<char> buffer(static_cast<std::size_t>(info.st_size) + 2);
            const ssize_t length = readlink(current.c_str(), buffer.data(), buffer.size());
            // A link changed between lstat and readlink: too odd to follow.
            if (length < 0 || static_cast<std::size_t>(length) >= buffer.size()) return false;
            const std::string link(buffer.data(), static_cast<std::size_t>(length));
            if (link.empty()) return false;
            const std::size_t slash = current.rfind('/');
            if (link[0] == '/' || slash == std::string::npos) {
                current = link;
            } else {
                current = current.substr(0, slash + 1) + link;
            }
        }
        return false;
    } catch (...) {
        return false;
    }
}

}  // namespace os
