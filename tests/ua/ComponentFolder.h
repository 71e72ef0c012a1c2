// A folder of its own with copies of the built component and the libraries
// chosen, so that the component finds (or misses) its siblings there; and the
// component loaded from it by path, as a host loads it.
#ifndef TESTS_UA_COMPONENTFOLDER_H
#define TESTS_UA_COMPONENTFOLDER_H

#include <filesystem>
#include <initializer_list>
#include <string>

#include "IBaseMgrService.h"
#include "os/Module.h"

// The component and the libraries it imports.
extern const std::initializer_list<const char*> kComponentLibraries;

class ComponentFolder {
public:
    ComponentFolder();
    // Removes the folder (what cannot be removed, a library still loaded, stays).
    ~ComponentFolder();
    ComponentFolder(const ComponentFolder&) = delete;
    ComponentFolder& operator=(const ComponentFolder&) = delete;

    // Copies a built library, named as on Windows, into the folder.
    bool Add(const char* dllName);
    bool Add(std::initializer_list<const char*> dllNames);
    std::string PathOf(const char* dllName) const;

private:
    std::filesystem::path folder_;
};

class LoadedComponent {
public:
    explicit LoadedComponent(const std::string& path);
    ~LoadedComponent() { Unload(); }
    LoadedComponent(const LoadedComponent&) = delete;
    LoadedComponent& operator=(const LoadedComponent&) = delete;

    // GetBaseMgrService of the loaded copy, or null.
    IBaseMgrService* Get() const { return get_ != nullptr ? get_() : nullptr; }
    void Unload();

private:
    os::ModuleHandle module_ = nullptr;
    GetBaseMgrServiceFn get_ = nullptr;
};

#endif
