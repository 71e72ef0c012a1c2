#include "ComponentFolder.h"

#include <chrono>
#include <random>

namespace {

void Anchor() {}

std::filesystem::path BuiltFolder() {
    return std::filesystem::u8path(os::ModuleFolderOf(reinterpret_cast<const void*>(&Anchor)));
}

std::filesystem::path NewFolder() {
    std::random_device random;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() /
            ("basemgr-ua-" + std::to_string(stamp) + "-" + std::to_string(random()));
        std::error_code error;
        if (std::filesystem::create_directory(folder, error)) return folder;
    }
    return std::filesystem::path();
}

}  // namespace

const std::initializer_list<const char*> kComponentLibraries = {
    "BaseMgrService.dll", "stack.dll", "CommonElement.dll", "imorvtrace.dll", "imorverror.dll", "zorlixthread.dll"};

ComponentFolder::ComponentFolder() : folder_(NewFolder()) {}

ComponentFolder::~ComponentFolder() {
    std::error_code error;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, error);
}

bool ComponentFolder::Add(const char* dllName) {
    if (folder_.empty()) return false;
    const std::string file = os::PlatformLibraryName(dllName);
    std::error_code error;
    return std::filesystem::copy_file(BuiltFolder() / file, folder_ / file,
                                      std::filesystem::copy_options::overwrite_existing, error);
}

bool ComponentFolder::Add(std::initializer_list<const char*> dllNames) {
    bool all = true;
    for (const char* name : dllNames) all = Add(name) && all;
    return all;
}

std::string ComponentFolder::PathOf(const char* dllName) const {
    return (folder_ / os::PlatformLibraryName(dllName)).u8string();
}

LoadedComponent::LoadedComponent(const std::string& path) {
    module_ = os::LoadLibraryByPath(path.c_str());
    if (module_ != nullptr) get_ = reinterpret_cast<GetBaseMgrServiceFn>(os::FindExport(module_, "GetBaseMgrService"));
}

void LoadedComponent::Unload() {
    os::FreeLibraryHandle(module_);
    module_ = nullptr;
    get_ = nullptr;
}
