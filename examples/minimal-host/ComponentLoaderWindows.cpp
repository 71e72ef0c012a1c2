// SPDX-License-Identifier: MIT
#include <windows.h>

#include <string>

#include "ComponentLoader.h"

// Paths are UTF-8 in this program and wide at the system: a folder may have
// any name, which the ANSI code page might not hold.
namespace {
HMODULE theLibrary = nullptr;

std::string Utf8(const std::wstring& wide) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string text(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &text[0], size, nullptr, nullptr);
    text.resize(static_cast<size_t>(size) - 1);
    return text;
}

std::wstring Wide(const std::string& text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (size <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], size);
    wide.resize(static_cast<size_t>(size) - 1);
    return wide;
}
}  // namespace

std::string ComponentBesideProgram(std::string& error) {
    std::wstring program(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, &program[0], static_cast<DWORD>(program.size()));
    if (length == 0 || length >= program.size()) {
        error = "GetModuleFileNameW failed with error " + std::to_string(GetLastError());
        return std::string();
    }
    program.resize(length);
    return Utf8(program.substr(0, program.rfind(L'\\') + 1) + L"BaseMgrService.dll");
}

std::string FullPathOf(const std::string& name, std::string& error) {
    const DWORD size = GetFullPathNameA(name.c_str(), 0, nullptr, nullptr);
    std::string path(size, '\0');
    const DWORD length = size == 0 ? 0 : GetFullPathNameA(name.c_str(), size, &path[0], nullptr);
    if (length == 0 || length >= size) {
        error = "GetFullPathNameA failed with error " + std::to_string(GetLastError());
        return std::string();
    }
    path.resize(length);
    return path;
}

GetBaseMgrServiceFn LoadComponent(const std::string& path, std::string& error) {
    // Not plain LoadLibrary: with a program that is not beside the DLLs it
    // fails with error 126, as the component's own imports (stack.dll, ...)
    // are then looked for beside the program. This flag makes the component's
    // folder the first place searched for them; it needs a full path.
    theLibrary = LoadLibraryExW(Wide(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (theLibrary == nullptr) {
        error = "LoadLibraryExW failed with error " + std::to_string(GetLastError());
        return nullptr;
    }
    // GetBaseMgrService is a plain C function of the default calling convention.
    FARPROC entry = GetProcAddress(theLibrary, "GetBaseMgrService");
    if (entry == nullptr) error = "no export GetBaseMgrService";
    return reinterpret_cast<GetBaseMgrServiceFn>(reinterpret_cast<void*>(entry));
}

void UnloadComponent() {
    if (theLibrary != nullptr) FreeLibrary(theLibrary);
    theLibrary = nullptr;
}
