// SPDX-License-Identifier: MIT
// A settings file reached through symbolic links stays reached through them:
// a save replaces the file the links lead to, in its own folder. Made with
// symlink(), so built on POSIX; WindowsFileTest has the Windows links. The
// kernel's own links (/proc, /dev/fd) are Linux's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BaseMgrSettingsImpl.h"
#include "FileBytes.h"
#include "IBaseMgrService.h"
#include "LastFailure.h"
#include "TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

// The whole file a save writes when no setting was changed and no file was there before. Where the
// target already has other sections, the same text follows them.
const std::string kSavedByANewObject =
    "[BaseMgrSetting]\r\nLanguage=english\r\nSIPLocalPort=5060\r\nRTPLocalPortBase=10500\r\n"
    "EnableEncrypt=0\r\nEnableIPv6=0\r\n";

// Reads one step only, so in a chain it shows the text of that link and not the final target. On
// failure the error_code form throws nothing and gives an empty path, so the comparison in the
// test fails instead of the run ending in an exception.
std::string LinkText(const std::string& link) {
    std::error_code error;
    return fs::read_symlink(link, error).string();
}

// Links live in config and the real file in dotfiles. A relative link text such as
// ../dotfiles/client.ini therefore leads to the target only when it is resolved from the link's
// own folder, and a file made beside the link instead of the target would show up.
class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = CBaseMgrSettingsImpl::instance();
        // A fatal failure here keeps the test body from running, so the bodies use the pointer
        // without checking it.
        ASSERT_NE(settings, nullptr);
        fs::create_directory(folder.Path() / "dotfiles");
        fs::create_directory(folder.Path() / "config");
        target = folder.File("dotfiles/client.ini");
    }
    // Settings live in one shared instance. Destroying it lets the next test start from the
    // defaults, which the comparison with kSavedByANewObject relies on.
    void TearDown() override { CBaseMgrSettingsImpl::destroy(); }

    std::vector<std::string> EntriesOf(const char* subfolder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.Path() / subfolder))
            names.push_back(entry.path().filename().string());
        // A directory iterator promises no order, so the names are sorted before they are compared
        // with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    TemporaryFolder folder;
    // Not owned through this pointer: the instance is released by destroy() in TearDown.
    CBaseMgrSettingsImpl* settings = nullptr;
    std::string target;
};

TEST_F(LinkTest, SaveThroughALinkOrAChainOfTwoReplacesTheTarget) {
    struct Case {
        const char* name;
        bool chain;     // config/client.ini -> config/middle.ini -> the target
        bool absolute;  // the last link names the target by its full path
    };
    for (const Case& c : {Case{"one relative link", false, false}, Case{"one absolute link", false, true},
                          Case{"a chain of two", true, false}}) {
        SCOPED_TRACE(c.name);
        // symlink() fails where a name already exists, so the links of the case before must go
        // first.
        fs::remove_all(folder.Path() / "config");
        fs::create_directory(folder.Path() / "config");
        WriteBytes(target, "[Video]\r\nCodec=H264\r\n");
        // The relative text is read from config, the folder that holds the last link in both the
        // single and the chained case.
        const std::string toTarget = c.absolute ? target : "../dotfiles/client.ini";
        const std::string link = folder.File("config/client.ini");
        const std::string middle = folder.File("config/middle.ini");
        if (c.chain) {
            ASSERT_EQ(symlink(toTarget.c_str(), middle.c_str()), 0);
            ASSERT_EQ(symlink("middle.ini", link.c_str()), 0);
        } else {
            ASSERT_EQ(symlink(toTarget.c_str(), link.c_str()), 0);
        }
        // 0640 differs from the 0600 that a newly made target gets, so the check below can tell a
        // mode carried over from the default one.
        ASSERT_EQ(chmod(target.c_str(), 0640), 0);

        ASSERT_EQ(settings->SetSIPLocalPort(5070), 0);
        ASSERT_EQ(settings->SaveSettings(link.c_str()), 0);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(LinkText(link), c.chain ? "middle.ini" : toTarget);
        if (c.chain) {
            EXPECT_EQ(LinkText(middle), toTarget);
        }
        std::string expected = "[Video]\r\nCodec=H264\r\n" + kSavedByANewObject;
        // The first 5060 in the text is the value of SIPLocalPort, since neither the Video section
        // nor the Language line holds those digits. The replacement turns just that line into
        // SIPLocalPort=5070.
        expected.replace(expected.find("5060"), 4, "5070");
        EXPECT_EQ(ReadBytes(target), expected);
        struct stat info {};
        ASSERT_EQ(stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777u, 0640u) << "the target keeps its mode";
        EXPECT_EQ(EntriesOf("dotfiles"), std::vector<std::string>{"client.ini"}) << "no temporary or lock file left";

        // Memory is moved away from the saved value first; otherwise a load that read nothing
        // would still leave 5070 and pass.
        ASSERT_EQ(settings->SetSIPLocalPort(5060), 0);
        ASSERT_EQ(settings->LoadSettings(link.c_str()), 0);
        EXPECT_EQ(settings->GetSIPLocalPort(), 5070) << "loaded through the link";
    }
}

TEST_F(LinkTest, ADanglingLinkIsWrittenThroughWhenTheTargetsFolderExists) {
    const std::string link = folder.File("config/client.ini");
    ASSERT_EQ(symlink("../dotfiles/client.ini", link.c_str()), 0);
    ASSERT_EQ(settings->SaveSettings(link.c_str()), 0);
    EXPECT_TRUE(fs::is_symlink(link));
    // With no old content to keep, the new target holds the settings section alone.
    EXPECT_EQ(ReadBytes(target), kSavedByANewObject);
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777u, 0600u) << "a new file is its owner's only";

    // Here the folder is missing too, not just the file. The save must fail without creating that
    // folder and without putting a plain file in the link's place.
    const std::string lost = folder.File("config/lost.ini");
    ASSERT_EQ(symlink("../gone/client.ini", lost.c_str()), 0);
    EXPECT_EQ(settings->SaveSettings(lost.c_str()), -1);
    EXPECT_TRUE(fs::is_symlink(lost));
    EXPECT_FALSE(fs::exists(folder.Path() / "gone"));
}

// a.ini leads to b.ini and back, so following them never reaches a file. The save has to give up
// and leave both link texts as they were.
TEST_F(LinkTest, ALoopOfLinksFailsTheSave) {
    const std::string a = folder.File("config/a.ini");
    const std::string b = folder.File("config/b.ini");
    ASSERT_EQ(symlink("b.ini", a.c_str()), 0);
    ASSERT_EQ(symlink("a.ini", b.c_str()), 0);
    EXPECT_EQ(settings->SaveSettings(a.c_str()), -1);
    EXPECT_EQ(LinkText(a), "b.ini");
    EXPECT_EQ(LinkText(b), "a.ini");
    // 3 serves as a marker: a new object saves 0 for this key, so a load that fell back to the
    // defaults would be noticed.
    settings->SetEnableIPv6(3);
    EXPECT_EQ(settings->LoadSettings(a.c_str()), -1) << "there, but no file can be read through it";
    EXPECT_EQ(settings->GetEnableIPv6(), 3);
}

// The kernel's own links stand for an open file or folder, and their text
// need not be a path to it: a deleted file reads "... (deleted)", a pipe
// "pipe:[...]", another mount namespace's root "/". A load opens the file
// through such a link as the kernel does, and judges that file; a save with
// one in the file's own place is refused (it stands for an open file, not a
// name that a new file could take), with nothing created; one on the way, a
// namespace's root, is stepped through to the folder it stands for.

const char kStoredPort[] = "[BaseMgrSetting]\r\nSIPLocalPort=5071\r\n";

// Only the code is of interest; the text goes into a local buffer and is dropped. The tests ask
// right after the call that failed.
int LastFailureCode() {
    char text[256];
    return LastFailure(text, sizeof text);
}

// The form must end in a slash, as the number is simply appended: /dev/fd/ and 7 give /dev/fd/7.
std::string DescriptorLink(const char* form, int fd) { return form + std::to_string(fd); }

TEST_F(LinkTest, ADeletedFileThroughItsDescriptorLoadsAndIsNeverSavedUnderItsOldName) {
    const std::string file = folder.File("config/del.ini");
    WriteBytes(file, kStoredPort);
    // Opened before the unlink, because the open descriptor is what keeps the file's content alive
    // once its name is gone.
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(unlink(file.c_str()), 0);
    for (const char* form : {"/proc/self/fd/", "/dev/fd/"}) {
        const std::string path = DescriptorLink(form, fd);
        SCOPED_TRACE(path);
        ASSERT_EQ(settings->SetSIPLocalPort(5060), 0);
        EXPECT_EQ(settings->LoadSettings(path.c_str()), 0);
        EXPECT_EQ(settings->GetSIPLocalPort(), 5071) << "the deleted file's values, as the kernel reads it";

        // A third value, neither the 5071 in the file nor the 5060 set before, so that a save that
        // wrote into the deleted file would change the bytes checked at the end.
        ASSERT_EQ(settings->SetSIPLocalPort(5072), 0);
        EXPECT_EQ(settings->SaveSettings(path.c_str()), -1);
        EXPECT_EQ(LastFailureCode(), kBaseMgrSettingsLinkRefused);
        EXPECT_EQ(EntriesOf("config"), std::vector<std::string>{}) << "a file was made under the link's text";
    }
    // kStoredPort is 37 bytes long, so the zeroed buffer keeps a terminator for EXPECT_STREQ.
    // pread takes its own offset and does not depend on the descriptor's position.
    char bytes[64] = {};
    EXPECT_EQ(pread(fd, bytes, sizeof bytes, 0), static_cast<ssize_t>(std::strlen(kStoredPort)));
    EXPECT_STREQ(bytes, kStoredPort) << "the deleted file keeps its bytes";
    close(fd);
}

TEST_F(LinkTest, APipeThroughADescriptorLinkIsNoRegularFileAndIsNeverRead) {
    int ends[2];
    // Non-blocking, so a read of an emptied pipe returns an error at once instead of hanging the
    // test.
    ASSERT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    ASSERT_EQ(write(ends[1], kStoredPort, std::strlen(kStoredPort)), static_cast<ssize_t>(std::strlen(kStoredPort)));
    // Standard input as a shell's "< <(...)" gives it: /dev/stdin leads to /proc/self/fd/0.
    const int input = dup(0);
    ASSERT_GE(input, 0);
    // Descriptor 0 now stands for the pipe; the copy in input is what puts the real standard input
    // back after the loop.
    ASSERT_EQ(dup2(ends[0], 0), 0);
    for (const std::string& path :
         {DescriptorLink("/dev/fd/", ends[0]), DescriptorLink("/proc/self/fd/", ends[0]), std::string("/dev/stdin")}) {
        SCOPED_TRACE(path);
        ASSERT_EQ(settings->SetSIPLocalPort(5060), 0);
        // 5060 is also the default port, so the port alone could not tell untouched settings from
        // reset ones. The 3 can.
        settings->SetEnableIPv6(3);
        EXPECT_EQ(settings->LoadSettings(path.c_str()), -1) << "not a missing file: the defaults must not be used";
        EXPECT_EQ(LastFailureCode(), kBaseMgrSettingsNotRegularFile);
        EXPECT_EQ(settings->GetSIPLocalPort(), 5060);
        EXPECT_EQ(settings->GetEnableIPv6(), 3) << "no setting changed";

        EXPECT_EQ(settings->SaveSettings(path.c_str()), -1);
        EXPECT_EQ(LastFailureCode(), kBaseMgrSettingsLinkRefused);
    }
    dup2(input, 0);
    close(input);
    char bytes[64] = {};
    // Bytes read from a pipe are gone, so getting all 37 here proves that no load or save above
    // took any.
    EXPECT_EQ(read(ends[0], bytes, sizeof bytes), static_cast<ssize_t>(std::strlen(kStoredPort)));
    EXPECT_STREQ(bytes, kStoredPort) << "the pipe was read";
    close(ends[0]);
    close(ends[1]);
}

// A process in a mount namespace of its own, with a tmpfs over one folder
// that holds its own settings file there; it lives until the test lets go.
class NamespaceHolder {
public:
    // The file's path and bytes inside the namespace; reason says why when
    // no namespace could be made.
    NamespaceHolder(const std::string& folder, const std::string& file, const std::string& bytes) {
        // Two pipes tie the processes together. The child sends one byte on ready once its
        // namespace is set up or has failed; hold_ never carries data, and closing its write end
        // is the signal to leave.
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(hold_, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            // The child must drop its own copy of the write end, or its read below would never see
            // the end of the pipe.
            close(hold_[1]);
            char result = 'y';
            // The order matters: first a namespace of its own, then all mounts made private, and
            // only then the tmpfs. On a shared mount the tmpfs would otherwise spread to the
            // parent's namespace and cover the test's folder there as well.
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("tmpfs", folder.c_str(), "tmpfs", 0, "mode=0755") != 0) {
                result = static_cast<char>(errno);
            } else {
                // O_EXCL succeeds although the test has a file of this name, because the fresh
                // tmpfs is empty.
                const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                    result = static_cast<char>(errno);
                if (fd >= 0) close(fd);
            }
            if (write(ready[1], &result, 1) != 1 || result != 'y') _exit(1);
            char end = 0;
            // Blocks until the parent closes its end or dies, which gives 0. A read that fails,
            // for example when interrupted, is tried again.
            while (read(hold_[0], &end, 1) != 0) {
            }
            _exit(0);
        }
        // Without this the read below would wait forever if the child died before reporting, as
        // the parent itself would keep the pipe open.
        close(ready[1]);
        close(hold_[0]);
        hold_[0] = -1;
        char result = 0;
        const bool told = pid_ > 0 && read(ready[0], &result, 1) == 1;
        close(ready[0]);
        if (!told) {
            reason_ = "the namespace's process did not start";
        } else if (result != 'y') {
            reason_ = std::string("no mount namespace with a tmpfs of its own could be made (unshare -m, mount: ") +
                      std::strerror(result) + "): it needs CAP_SYS_ADMIN";
        }
    }
    ~NamespaceHolder() {
        // Must come before waitpid: the child leaves only when this end closes, so waiting first
        // would never return.
        if (hold_[1] >= 0) close(hold_[1]);
        int status = 0;
        if (pid_ > 0) waitpid(pid_, &status, 0);
    }
    // A copy would close the same descriptor and wait for the same child a second time.
    NamespaceHolder(const NamespaceHolder&) = delete;
    NamespaceHolder& operator=(const NamespaceHolder&) = delete;

    bool Made() const { return reason_.empty() && pid_ > 0; }
    const std::string& Reason() const { return reason_; }
    // Its root as the kernel's link names it.
    std::string Root() const { return "/proc/" + std::to_string(pid_) + "/root"; }

private:
    pid_t pid_ = -1;
    int hold_[2] = {-1, -1};
    std::string reason_;
};

TEST_F(LinkTest, AFileInAnotherMountNamespaceIsReachedThroughThatProcesssRoot) {
    // The path is appended to the other process's root. An absolute symbolic link inside it would
    // be resolved from this process's root and lead back out of the namespace, so links are
    // resolved beforehand.
    const fs::path shared = fs::canonical(folder.Path()) / "config";
    const std::string file = (shared / "client.ini").string();
    // Each source has its own port: 5061 in this namespace's file, 5071 in the other's, 5060 in
    // memory. The value loaded tells which one was read.
    const std::string ours = "[BaseMgrSetting]\r\nSIPLocalPort=5061\r\n";
    WriteBytes(file, ours);
    // Made after our file is written, and destroyed at the end of the body, so the child and its
    // mount are gone before the fixture removes the folder.
    const NamespaceHolder other(shared.string(), file, kStoredPort);
    if (!other.Made()) GTEST_SKIP() << other.Reason();
    const std::string path = other.Root() + file;

    ASSERT_EQ(settings->SetSIPLocalPort(5060), 0);
    EXPECT_EQ(settings->LoadSettings(path.c_str()), 0);
    EXPECT_EQ(settings->GetSIPLocalPort(), 5071) << "the namespace's file was not the one read";

    ASSERT_EQ(settings->SetSIPLocalPort(5073), 0);
    EXPECT_EQ(settings->SaveSettings(path.c_str()), 0);
    EXPECT_EQ(ReadBytes(file), ours) << "this namespace's file of that name was written";
    EXPECT_NE(ReadBytes(path).find("SIPLocalPort=5073\r\n"), std::string::npos) << ReadBytes(path);
    ASSERT_EQ(settings->SetSIPLocalPort(5060), 0);
    EXPECT_EQ(settings->LoadSettings(path.c_str()), 0);
    EXPECT_EQ(settings->GetSIPLocalPort(), 5073) << "read back through the namespace's root";
    // This lists the folder as seen from this namespace: the save through the other root must not
    // have left a temporary or lock file here.
    EXPECT_EQ(EntriesOf("config"), std::vector<std::string>{"client.ini"});
}

}  // namespace
