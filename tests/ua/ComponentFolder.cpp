// SPDX-License-Identifier: MIT
#include "ComponentFolder.h"

#include <filesystem>
#include <system_error>

#include "TestProgramFolder.h"
#include "os/Module.h"

// Copies built libraries into a folder of the test's own and asks the stack copied there for its
// settings. Add turns the Windows-style name into the platform's and copies from the test
// program's folder; the Stack methods go through StackEntry, which loads the copy when first
// needed and keeps the handle for the destructor. The stack therefore has to be added before they
// can report its values.
const std::initializer_list<const char*> kComponentLibraries = {
    "BaseMgrService.dll", "stack.dll", "CommonElement.dll", "imorvtrace.dll", "imorverror.dll", "zorlixthread.dll"};

bool ComponentFolder::Add(const char* dllName) {
    if (folder_.Path().empty()) return false;
    const std::string file = os::PlatformLibraryName(dllName);
    std::error_code error;
    return std::filesystem::copy_file(std::filesystem::u8path(TestProgramFolder()) / file, folder_.Path() / file,
                                      std::filesystem::copy_options::overwrite_existing, error);
}

bool ComponentFolder::Add(std::initializer_list<const char*> dllNames) {
    bool all = true;
    // Add stands before the && so that one failed copy does not keep the later names from being
    // tried.
    for (const char* name : dllNames) all = Add(name) && all;
    return all;
}

std::string ComponentFolder::PathOf(const char* dllName) const {
    return (folder_.Path() / os::PlatformLibraryName(dllName)).u8string();
}

ComponentFolder::~ComponentFolder() { os::FreeLibraryHandle(stack_); }

void* ComponentFolder::StackEntry(const char* name) {
    // A failed load leaves stack_ null, so the next call tries again.
    if (stack_ == nullptr) stack_ = os::LoadLibraryByPath(PathOf("stack.dll").c_str());
    return os::FindExport(stack_, name);
}

int ComponentFolder::StackSipPort() {
    const auto entry = reinterpret_cast<int (*)()>(StackEntry("sipx_get_sip_port"));
    return entry != nullptr ? entry() : -1;
}

int ComponentFolder::StackMode() {
    const auto entry = reinterpret_cast<int (*)()>(StackEntry("sipx_get_mode"));
    return entry != nullptr ? entry() : -1;
}

void ComponentFolder::StackMediaPort(int* firstPort, int* secondPort) {
    const auto entry = reinterpret_cast<void (*)(int*, int*)>(StackEntry("sipx_get_media_port"));
    if (entry != nullptr) entry(firstPort, secondPort);
}
