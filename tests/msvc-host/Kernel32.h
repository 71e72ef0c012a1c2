// SPDX-License-Identifier: MIT
// The few kernel32 functions the host calls, declared by hand: the host is
// built with no Windows SDK and no C runtime, only an import library made
// from kernel32.def. WINAPI is __stdcall, as the system's own headers say.
#ifndef MSVCHOST_KERNEL32_H
#define MSVCHOST_KERNEL32_H

#define WINAPI __stdcall

typedef void* HANDLE;
typedef void* HMODULE;
typedef unsigned long DWORD;
typedef int BOOL;
// GetProcAddress's result: a pointer to a function of unknown type.
typedef int(WINAPI* FARPROC)();

// Searches the loaded library's own folder for the libraries it imports.
const DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;
const DWORD STD_OUTPUT_HANDLE = static_cast<DWORD>(-11);

extern "C" {
__declspec(dllimport) HMODULE WINAPI LoadLibraryExA(const char* fileName, HANDLE file, DWORD flags);
__declspec(dllimport) FARPROC WINAPI GetProcAddress(HMODULE module, const char* name);
__declspec(dllimport) BOOL WINAPI FreeLibrary(HMODULE module);
__declspec(dllimport) HMODULE WINAPI GetModuleHandleA(const char* moduleName);
__declspec(dllimport) DWORD WINAPI GetLastError();
__declspec(dllimport) HANDLE WINAPI GetStdHandle(DWORD which);
__declspec(dllimport) BOOL WINAPI
    WriteFile(HANDLE file, const void* data, DWORD size, DWORD* written, void* overlapped);
__declspec(dllimport) char* WINAPI GetCommandLineA();
__declspec(dllimport) void WINAPI Sleep(DWORD milliseconds);
__declspec(dllimport) DWORD WINAPI GetTickCount();
__declspec(dllimport) DWORD WINAPI GetCurrentThreadId();
__declspec(dllimport) __declspec(noreturn) void WINAPI ExitProcess(unsigned exitCode);
}

#endif
