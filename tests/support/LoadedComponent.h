// SPDX-License-Identifier: MIT
// The component loaded by path, as a host loads it, and unloaded at will.
#ifndef TESTS_SUPPORT_LOADEDCOMPONENT_H
#define TESTS_SUPPORT_LOADEDCOMPONENT_H

#include <string>

#include "IBaseMgrService.h"
#include "os/Module.h"

class LoadedComponent {
public:
    // The built component, from the test program's folder.
    LoadedComponent();
    // The component at path.
    explicit LoadedComponent(const std::string& path);
    ~LoadedComponent() { Unload(); }
    LoadedComponent(const LoadedComponent&) = delete;
    LoadedComponent& operator=(const LoadedComponent&) = delete;

    // True while loaded with its export found.
    bool Loaded() const { return get_ != nullptr; }
    // One more reference from the export, or null.
    IBaseMgrService* Get() const { return get_ != nullptr ? get_() : nullptr; }
    void Unload();

private:
    os::ModuleHandle module_ = nullptr;
    GetBaseMgrServiceFn get_ = nullptr;
};

#endif
