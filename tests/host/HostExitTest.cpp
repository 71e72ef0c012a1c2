// A host that ends its process while it still holds the component, its user
// agent and its timer service: the exit must neither hang nor crash. (On
// Windows the component tears nothing down then: the other threads are gone
// and the loader lock is held.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "IBaseMgrService.h"
#include "LoadedComponent.h"

namespace {

TEST(HostExitDeathTest, ProcessEndsCleanlyWhileTheServiceIsHeld) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Never unloaded: the process ends with it loaded.
            LoadedComponent* component = new LoadedComponent();
            IBaseMgrService* service = component->Get();
            if (service == nullptr) std::exit(2);
            service->StartUA();  // whether it starts depends on the machine's ports
            service->GetTimerService();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
