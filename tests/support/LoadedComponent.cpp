// SPDX-License-Identifier: MIT
#include "LoadedComponent.h"

#include "TestProgramFolder.h"

LoadedComponent::LoadedComponent()
    : LoadedComponent(TestProgramFolder() + os::PlatformLibraryName("BaseMgrService.dll")) {}

LoadedComponent::LoadedComponent(const std::string& path) {
    module_ = os::LoadLibraryByPath(path.c_str());
    // Without the export, module_ stays set while Loaded() is false, so Unload still frees the
    // library.
    if (module_ != nullptr) get_ = reinterpret_cast<GetBaseMgrServiceFn>(os::FindExport(module_, "GetBaseMgrService"));
}

void LoadedComponent::Unload() {
    if (module_ != nullptr) os::FreeLibraryHandle(module_);
    // Cleared so that the destructor's Unload after an explicit one frees nothing twice.
    module_ = nullptr;
    get_ = nullptr;
}
