// SPDX-License-Identifier: MIT
// POSIX tests only: run a stretch of a test as another user. Root writes and
// reads whatever the modes say, so as root the effective user (and, if asked,
// the effective and supplementary groups) is switched for the life of the
// object; the file's mode then matters as it does for a user. As any other
// user nothing is switched: Switched() tells which.
#ifndef TESTS_SUPPORT_ASANOTHERUSER_H
#define TESTS_SUPPORT_ASANOTHERUSER_H

#include <cstdlib>
#include <vector>

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

class AsAnotherUser {
public:
    static constexpr uid_t kNobody = 65534;
    static constexpr gid_t kNoGroup = 65534;

    // The user nobody, groups unchanged.
    AsAnotherUser() : switched_(geteuid() == 0 && seteuid(kNobody) == 0) {}
    // The user nobody in group kNoGroup, and also a member of group.
    explicit AsAnotherUser(gid_t group) {
        if (geteuid() != 0) return;
        const int count = getgroups(0, nullptr);
        groups_.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
        if (count > 0 && getgroups(count, groups_.data()) != count) std::abort();
        const gid_t member[] = {group};
        if (setgroups(1, member) != 0 || setegid(kNoGroup) != 0) std::abort();
        groupsChanged_ = true;
        switched_ = seteuid(kNobody) == 0;
    }
    ~AsAnotherUser() {
        if (switched_ && seteuid(0) != 0) std::abort();
        if (groupsChanged_ && (setegid(0) != 0 || setgroups(groups_.size(), groups_.data()) != 0)) std::abort();
    }
    AsAnotherUser(const AsAnotherUser&) = delete;
    AsAnotherUser& operator=(const AsAnotherUser&) = delete;

    bool Switched() const { return switched_; }

private:
    bool switched_ = false;
    bool groupsChanged_ = false;
    std::vector<gid_t> groups_;
};

#endif
