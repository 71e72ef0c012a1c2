// SPDX-License-Identifier: MIT
// A host that starts another program with inherited handles while the user
// agent runs: the program holds no handle of the component or its libraries,
// so it does not keep the SIP port after StopUA.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "IBaseMgrSettings.h"
#include "LoadedComponent.h"
#include "os/BoundSocket.h"
#include "os/Sockets.h"
#include "StartProcessWin32.h"

namespace {

// cmd.exe reading commands from a pipe that only the test writes: it runs,
// holding whatever it inherited, until the pipe closes.
class WaitingChild {
public:
    WaitingChild() {
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE readEnd = nullptr;
        if (!CreatePipe(&readEnd, &writeEnd_, &inheritable, 0)) return;
        SetHandleInformation(writeEnd_, HANDLE_FLAG_INHERIT, 0);
        char folder[MAX_PATH];
        const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
        std::string command = "\"" + std::string(folder, length) + "\\cmd.exe\" /q";
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = readEnd;
        HANDLE discard = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        startup.hStdOutput = discard;
        startup.hStdError = discard;
        started_ = StartProcess(nullptr, command.data(), true, CREATE_NO_WINDOW, nullptr, startup, process_);
        CloseHandle(readEnd);
        if (discard != INVALID_HANDLE_VALUE) CloseHandle(discard);
    }
    ~WaitingChild() {
        if (writeEnd_ != nullptr) CloseHandle(writeEnd_);
        if (!started_) return;
        if (WaitForSingleObject(process_.hProcess, 5000) != WAIT_OBJECT_0) TerminateProcess(process_.hProcess, 1);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    bool Running() const { return started_ && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }

private:
    HANDLE writeEnd_ = nullptr;
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

TEST(ChildInheritsNothing, AChildStartedWithInheritedHandlesDoesNotKeepTheSipPort) {
    LoadedComponent component;
    IBaseMgrService* service = component.Get();
    ASSERT_NE(service, nullptr);
    ASSERT_EQ(os::SocketStartup(0x0202), 0);
    int base = -1;
    {
        os::BoundSocket probe;
        ASSERT_TRUE(probe.Bind(os::Transport::kUdp, 0));
        base = probe.LocalPort();
    }
    ASSERT_EQ(service->GetSettings()->SetSIPLocalPort(base), 0);
    ASSERT_EQ(service->StartUA(), 0);
    const int port = service->GetUAPort();

    WaitingChild child;
    ASSERT_TRUE(child.Running());
    ASSERT_EQ(service->StopUA(), 0);
    ASSERT_TRUE(child.Running()) << "the child outlives StopUA";
    os::BoundSocket again;
    EXPECT_TRUE(again.Bind(os::Transport::kUdp, port)) << "the child kept the SIP port";
    again.Close();
    ASSERT_EQ(service->StartUA(), 0);
    EXPECT_EQ(service->GetUAPort(), port) << "the child kept the SIP port";
    EXPECT_EQ(service->StopUA(), 0);
    service->Release();
    os::SocketCleanup();
}

}  // namespace
