#include <windows.h>

#include "ComponentLoader.h"

namespace {
HMODULE theLibrary = nullptr;
}

GetBaseMgrServiceFn LoadComponent(const std::string& path, std::string& error) {
    // Not plain LoadLibrary: with a program that is not beside the DLLs it
    // fails with error 126, as the component's own imports (stack.dll, ...)
    // are then looked for beside the program. This flag makes the component's
    // folder the first place searched for them.
    theLibrary = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (theLibrary == nullptr) {
        error = "LoadLibraryExA failed with error " + std::to_string(GetLastError());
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
