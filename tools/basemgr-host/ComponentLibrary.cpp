// SPDX-License-Identifier: MIT
#include "ComponentLibrary.h"

#include <filesystem>
#include <system_error>

namespace {
// Does nothing when called; its address lies inside this program's own module, which is how
// DefaultPath finds the program's folder.
void Anchor() {}
}  // namespace

ComponentLibrary::~ComponentLibrary() { Unload(); }

std::string ComponentLibrary::DefaultPath() {
    const std::string folder = os::ModuleFolderOf(reinterpret_cast<const void*>(&Anchor));
    const std::string name = os::PlatformLibraryName("BaseMgrService.dll");
    std::error_code failure;
    if (std::filesystem::exists(folder + name, failure)) return folder + name;
    const std::string installed = folder + BASEMGR_COMPONENT_DIR_FROM_PROGRAM + name;
    if (std::filesystem::exists(installed, failure)) return installed;
    // Named in the error: where a built program looks first.
    return folder + name;
}

bool ComponentLibrary::Load(const std::string& path, std::string& error) {
    Unload();
    // A full path: the loader then looks nowhere else, and the component's
    // siblings are taken from its own folder.
    std::error_code failure;
    const std::filesystem::path full = std::filesystem::absolute(path, failure);
    // If no absolute path can be formed, the path is used as it was given.
    path_ = failure ? path : full.lexically_normal().string();
    if (!std::filesystem::exists(path_, failure)) {
        error = "cannot load the component: " + path_ + " does not exist (use --library PATH)";
        return false;
    }
    module_ = os::LoadLibraryByPath(path_.c_str());
    if (module_ == nullptr) {
        error = "cannot load the component " + path_ +
                ": not a loadable library for this system, or a library it needs is missing";
        return false;
    }
    entry_ = reinterpret_cast<GetBaseMgrServiceFn>(os::FindExport(module_, "GetBaseMgrService"));
    if (entry_ == nullptr) {
        error = "the library " + path_ + " has no export GetBaseMgrService: not the BaseMgrService component";
        // The message is built first; after this the handle is gone, while path_ keeps the name
        // that was tried.
        Unload();
        return false;
    }
    return true;
}

void ComponentLibrary::Unload() {
    // Clearing both members afterwards keeps a later Unload, such as the destructor's, from
    // freeing the same handle twice.
    os::FreeLibraryHandle(module_);
    module_ = nullptr;
    entry_ = nullptr;
}
