// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "FreePort.h"
#include "HostOwnLoader.h"
#include "IBaseMgrSettings.h"
#include "PlantedDecoy.h"
#include "TemporaryFolder.h"
#include "WorkingFolder.h"
#include "os/Module.h"

int (*HostLoaderCalls())() {
    // Found by its own handle: one more reference to a library already loaded.
    const os::ModuleHandle host = os::LoadLibraryByPath(HOST_OWN_LOADER);
    if (host == nullptr) return nullptr;
    return reinterpret_cast<int (*)()>(os::FindExport(host, "host_loader_calls"));
}

void ExpectTheComponentsOwnLoader(IBaseMgrService* service, int (*calls)()) {
    ASSERT_NE(calls, nullptr) << "the host's library is not loaded";
    const int before = calls();
    const TemporaryFolder working("basemgr-host-loader");
    ASSERT_EQ(service->GetSettings()->SetSIPLocalPort(RecentlyFreePort()), 0);
    {
        // The decoys mark the working folder they are loaded in.
        const WorkingFolder inside(working.Path());
        EXPECT_EQ(service->StartUA(), 0) << "the loader looked for the message pump beside the host's library";
        EXPECT_EQ(service->StopUA(), 0);
    }
    EXPECT_EQ(calls(), before) << "a call reached the host's GetZorlixService or CreateMsgPumpService";
    EXPECT_FALSE(DecoyRanIn(working.Path())) << "a library planted beside the host's was loaded";
}
