// SPDX-License-Identifier: MIT
// The component, loaded by path at run time as a host loads it, and its one
// export found by name. Never linked.
#ifndef BASEMGR_HOST_COMPONENTLIBRARY_H
#define BASEMGR_HOST_COMPONENTLIBRARY_H

#include <string>

#include "IBaseMgrService.h"
#include "os/Module.h"

class ComponentLibrary {
public:
    ComponentLibrary() = default;
    ~ComponentLibrary();
    ComponentLibrary(const ComponentLibrary&) = delete;
    ComponentLibrary& operator=(const ComponentLibrary&) = delete;

    // The component next to this program (as built, and in the Windows
    // package), else in the folder it is installed to from this program's.
    static std::string DefaultPath();

    // Loads the library and finds GetBaseMgrService. On failure, error says
    // which of the two is missing and nothing stays loaded.
    bool Load(const std::string& path, std::string& error);
    GetBaseMgrServiceFn Entry() const { return entry_; }
    // The full path that was loaded.
    const std::string& Path() const { return path_; }

    // Only after every object of the component is released and its timer
    // thread stopped: the code goes away.
    void Unload();

private:
    os::ModuleHandle module_ = nullptr;
    GetBaseMgrServiceFn entry_ = nullptr;
    std::string path_;
};

#endif
