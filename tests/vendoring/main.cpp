// SPDX-License-Identifier: MIT
// The vendoring host: loads the component its build made and copied beside
// it, takes the service, sets the trace level through the trace library
// named by the build, shows a catalog text, and releases the service.
#include <cstdio>
#include <string>

#include "BaseMgrTraceSink.h"
#include "IBaseMgrService.h"
#include "Loader.h"
#include "MessageCatalog.h"

namespace {
int failures = 0;

struct CatalogText {
    static size_t Length(int row) { return std::string(EnglishMessages[row].summary).size(); }
};

void Check(bool good, const char* what) {
    if (!good) {
        std::printf("vendoring-host: %s\n", what);
        ++failures;
    }
}
}  // namespace

int main() {
    std::string error;
    void* component = LoadLibraryAt(BesideProgram(BASEMGR_COMPONENT_FILE_NAME), error);
    if (component == nullptr) {
        std::printf("vendoring-host: %s: %s\n", BASEMGR_COMPONENT_FILE_NAME, error.c_str());
        return 1;
    }
    auto get = reinterpret_cast<GetBaseMgrServiceFn>(FindName(component, "GetBaseMgrService"));
    Check(get != nullptr, "no GetBaseMgrService");
    IBaseMgrService* service = get != nullptr ? get() : nullptr;
    Check(service != nullptr, "GetBaseMgrService gave null");

    void* trace = LoadedLibraryAt(BesideProgram(BASEMGR_TRACE_FILE_NAME));
    Check(trace != nullptr, "the trace library is not the one loaded with the component");
    if (trace != nullptr) {
        auto setLevel = reinterpret_cast<SetBaseMgrTraceLevelFn>(FindName(trace, "SetBaseMgrTraceLevel"));
        Check(setLevel != nullptr && setLevel(1) == 0, "SetBaseMgrTraceLevel(1) did not take");
        FreeLibraryHandle(trace);
    }
    // The shadowing is the host's own business: -Wshadow, which the
    // component builds with, would refuse it.
    const size_t length = CatalogText::Length(81);
    {
        const bool length = CatalogText::Length(81) > 0;
        Check(length, "catalog row 81 is empty");
    }
    Check(length > 0, "catalog row 81 is empty");
    if (service != nullptr) {
        Check(service->GetSettings() != nullptr, "no settings object");
        service->Release();
    }
    FreeLibraryHandle(component);
    if (failures == 0) std::printf("vendoring-host: service taken and released\n");
    return failures == 0 ? 0 : 1;
}
