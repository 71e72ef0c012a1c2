#include <dlfcn.h>

#include "ComponentLoader.h"

namespace {
void* theLibrary = nullptr;
}

GetBaseMgrServiceFn LoadComponent(const std::string& path, std::string& error) {
    // The component finds the libraries beside it by itself (DT_RPATH $ORIGIN).
    theLibrary = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (theLibrary == nullptr) {
        error = dlerror();
        return nullptr;
    }
    void* entry = dlsym(theLibrary, "GetBaseMgrService");
    if (entry == nullptr) error = "no export GetBaseMgrService";
    return reinterpret_cast<GetBaseMgrServiceFn>(entry);
}

void UnloadComponent() {
    if (theLibrary != nullptr) dlclose(theLibrary);
    theLibrary = nullptr;
}
