// SPDX-License-Identifier: MIT
// A folder of its own with copies of the built component and the libraries
// chosen, so that the component finds (or misses) its siblings there; the
// component is then loaded from it by path (LoadedComponent), as a host
// loads it.
#ifndef TESTS_UA_COMPONENTFOLDER_H
#define TESTS_UA_COMPONENTFOLDER_H

#include <initializer_list>
#include <string>

#include "LoadedComponent.h"
#include "TemporaryFolder.h"

// The component and the libraries it imports.
extern const std::initializer_list<const char*> kComponentLibraries;

class ComponentFolder {
public:
    // Removed at the end with what it holds (what cannot be removed, a
    // library still loaded, stays).
    ComponentFolder() = default;
    ~ComponentFolder();
    ComponentFolder(const ComponentFolder&) = delete;
    ComponentFolder& operator=(const ComponentFolder&) = delete;

    // Copies a built library, named as on Windows, into the folder.
    bool Add(const char* dllName);
    bool Add(std::initializer_list<const char*> dllNames);
    std::string PathOf(const char* dllName) const;

    // What the stack copied here reports (sipx_get_sip_port, sipx_get_mode,
    // sipx_get_media_port): the component loads its stack from its own
    // folder, so a stack the test links is another one. -1 when the stack
    // cannot be loaded.
    int StackSipPort();
    int StackMode();
    void StackMediaPort(int* firstPort, int* secondPort);

private:
    // Loads the copy on first use; null when missing.
    void* StackEntry(const char* name);

    TemporaryFolder folder_{"basemgr-ua"};
    void* stack_ = nullptr;  // os::ModuleHandle, released with the folder
};

#endif
