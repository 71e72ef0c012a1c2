// The component loaded by path from the test program's folder, as a host
// loads it, and unloaded at will.
#ifndef TESTS_LOADEDCOMPONENT_H
#define TESTS_LOADEDCOMPONENT_H

#include <string>

#include "IBaseMgrService.h"
#include "os/Module.h"

inline void LoadedComponentAnchor() {}

class LoadedComponent {
public:
    LoadedComponent() {
        const std::string path = os::ModuleFolderOf(reinterpret_cast<const void*>(&LoadedComponentAnchor)) +
                                 os::PlatformLibraryName("BaseMgrService.dll");
        module_ = os::LoadLibraryByPath(path.c_str());
        if (module_ != nullptr)
            get_ = reinterpret_cast<GetBaseMgrServiceFn>(os::FindExport(module_, "GetBaseMgrService"));
    }
    ~LoadedComponent() { Unload(); }
    LoadedComponent(const LoadedComponent&) = delete;
    LoadedComponent& operator=(const LoadedComponent&) = delete;

    bool Loaded() const { return get_ != nullptr; }
    // One more reference from the export, or null.
    IBaseMgrService* Get() const { return get_ != nullptr ? get_() : nullptr; }
    void Unload() {
        if (module_ != nullptr) os::FreeLibraryHandle(module_);
        module_ = nullptr;
        get_ = nullptr;
    }

private:
    os::ModuleHandle module_ = nullptr;
    GetBaseMgrServiceFn get_ = nullptr;
};

#endif
