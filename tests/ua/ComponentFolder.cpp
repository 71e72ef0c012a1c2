/*
 * Copies built libraries from the test program's folder into a temporary folder, under the names
 * the platform gives them, and tells the path of a copy there.
 */
#include "ComponentFolder.h"

#include <filesystem>
#include <system_error>

#include "TestProgramFolder.h"
#include "os/Module.h"

const std::initializer_list<const char*> kComponentLibraries = {
    "BaseMgrService.dll", "stack.dll", "CommonElement.dll", "imorvtrace.dll", "imorverror.dll", "zorlixthread.dll"};

bool ComponentFolder::Add(const char* dllName) {
    // An empty path means there is no folder to copy into.
    if (folder_.Path().empty()) return false;
    const std::string file = os::PlatformLibraryName(dllName);
    std::error_code error;
    return std::filesystem::copy_file(std::filesystem::u8path(TestProgramFolder()) / file, folder_.Path() / file,
                                      std::filesystem::copy_options::overwrite_existing, error);
}

bool ComponentFolder::Add(std::initializer_list<const char*> dllNames) {
    bool all = true;
    // Add comes before && so that one failed copy does not keep the rest from being tried.
    for (const char* name : dllNames) all = Add(name) && all;
    return all;
}

std::string ComponentFolder::PathOf(const char* dllName) const {
    return (folder_.Path() / os::PlatformLibraryName(dllName)).u8string();
}
