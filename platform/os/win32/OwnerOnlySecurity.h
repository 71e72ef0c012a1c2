// SPDX-License-Identifier: MIT
// A security descriptor that lets only the current user in, for the files
// the OS layer creates (a new settings file, a lock file).
#ifndef OS_WIN32_OWNERONLYSECURITY_H
#define OS_WIN32_OWNERONLYSECURITY_H

#include <vector>

#include <windows.h>

namespace os {

class OwnerOnlySecurity {
public:
    bool Build() {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        user_.resize(size);
        const BOOL gotUser = size != 0 && GetTokenInformation(token, TokenUser, user_.data(), size, &size);
        CloseHandle(token);
        if (!gotUser) return false;
        PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
        const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid);
        acl_.resize(aclSize);
        PACL acl = reinterpret_cast<PACL>(acl_.data());
        return InitializeAcl(acl, aclSize, ACL_REVISION) &&
               AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid) &&
               InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
               SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
               SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    }
    PSECURITY_DESCRIPTOR Get() { return &descriptor_; }

private:
    std::vector<DWORD> user_;  // DWORD elements keep the SID aligned
    std::vector<DWORD> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
};

}  // namespace os

#endif
