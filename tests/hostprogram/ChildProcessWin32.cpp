// SPDX-License-Identifier: MIT
#include <windows.h>

#include <cstring>
#include <string>

#include "ChildProcess.h"
#include "StartProcessWin32.h"

// Starts a program with its standard handles on NUL and two files, waits on its process handle and
// ends it on timeout. The constructor builds one command line and one environment block from the
// lists, and keeps the start error for Wait to report. State owns the process and thread handles
// from a successful start until the destructor closes them; ended tells the destructor that
// nothing is left to terminate.
struct ChildProcess::State {
    PROCESS_INFORMATION process{};
    bool started = false;
    bool ended = false;
    DWORD startError = 0;
};

namespace {

// One argument quoted as the C runtime splits a command line.
std::string Quoted(const std::string& argument) {
    // An empty argument must still be quoted, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string out = "\"";
    // Backslashes are held back until the next character is known, as they are special only before
    // a quote. One backslash and a quote become three backslashes and a quote; the one in a\b
    // stays single.
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"')
            out.append(backslashes * 2 + 1, '\\');
        else
            out.append(backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    // A trailing run is doubled so that it does not escape the closing quote.
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

// The test's environment block with the given entries replacing those of the same name.
std::string EnvironmentBlock(const std::vector<std::string>& overrides) {
    std::string block;
    char* strings = GetEnvironmentStringsA();
    for (const char* entry = strings; entry != nullptr && *entry != '\0'; entry += std::strlen(entry) + 1) {
        const std::string text(entry);
        // The search starts at 1 because Windows keeps entries such as "=C:=C:\dir", whose name
        // itself begins with '='.
        const std::string name = text.substr(0, text.find('=', 1) + 1);
        bool replaced = false;
        // Case is ignored, as Windows does for variable names: Path=x replaces PATH=y.
        for (const std::string& item : overrides)
            replaced =
                replaced || (item.size() >= name.size() && _strnicmp(item.c_str(), name.c_str(), name.size()) == 0);
        if (!replaced) block += text + '\0';
    }
    if (strings != nullptr) FreeEnvironmentStringsA(strings);
    for (const std::string& item : overrides) block += item + '\0';
    // An empty string after the last entry ends the block.
    block += '\0';
    return block;
}

HANDLE OpenInheritable(const std::string& path, bool write) {
    // TRUE makes the handle inheritable, without which the child could not use it.
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // The sharing flags let OutputSoFar read a file the child still has open for writing.
    return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &security, write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment, const std::string& outputFolder)
    : state_(new State), outPath_(outputFolder + "\\stdout.txt"), errPath_(outputFolder + "\\stderr.txt") {
    std::string commandLine = Quoted(program);
    for (const std::string& argument : arguments) commandLine += " " + Quoted(argument);
    std::string block = EnvironmentBlock(environment);
    HANDLE input = OpenInheritable("NUL", false);
    HANDLE output = OpenInheritable(outPath_, true);
    HANDLE error = OpenInheritable(errPath_, true);
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    state_->started = StartProcess(program.c_str(), commandLine.data(), true, CREATE_NO_WINDOW, block.data(), startup,
                                   state_->process);
    // Read before the CloseHandle calls, which could change the last error.
    if (!state_->started) state_->startError = GetLastError();
    // The child has its own inherited copies, so these can go whether or not it started.
    CloseHandle(input);
    CloseHandle(output);
    CloseHandle(error);
}

ChildProcess::~ChildProcess() {
    if (state_->started) {
        if (!state_->ended) {
            TerminateProcess(state_->process.hProcess, 1);
            // TerminateProcess returns before the process is gone, so its end is awaited.
            WaitForSingleObject(state_->process.hProcess, INFINITE);
        }
        CloseHandle(state_->process.hThread);
        CloseHandle(state_->process.hProcess);
    }
    delete state_;
}

bool ChildProcess::Started() const { return state_->started; }

// Windows has no signal to send to another process without a shared console.
bool ChildProcess::Signal(int) { return false; }

ChildResult ChildProcess::Wait(int timeoutMs) {
    ChildResult result;
    if (!state_->started) {
        result.err = "the test could not start the program: error " + std::to_string(state_->startError) + "\n";
        return result;
    }
    if (WaitForSingleObject(state_->process.hProcess, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) {
        result.timedOut = true;
        // The 1 given here becomes the exit code of a child that timed out.
        TerminateProcess(state_->process.hProcess, 1);
        WaitForSingleObject(state_->process.hProcess, INFINITE);
    }
    state_->ended = true;
    DWORD code = 0;
    GetExitCodeProcess(state_->process.hProcess, &code);
    // Codes above the int range turn negative: 0xC0000005, an access violation, reads as
    // -1073741819.
    result.exitCode = static_cast<int>(code);
    ReadOutput(result);
    return result;
}
