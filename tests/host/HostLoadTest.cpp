// SPDX-License-Identifier: MIT
// The component as a host sees it: loaded by path, one export found by name.
#include <gtest/gtest.h>

#include <string>

#include "CiMORVError.h"
#include "IBaseMgrService.h"
#include "IBaseMgrSettings.h"
#include "Settings.h"
#include "LoadedComponent.h"

namespace {

// Get hands out the same object both times and each call counts as one reference, so this test
// owes exactly two calls of Release.
TEST(HostLoad, ExportFoundByNameHandsOutOneCountedObject) {
    LoadedComponent component;
    ASSERT_TRUE(component.Loaded());
    IBaseMgrService* first = component.Get();
    IBaseMgrService* second = component.Get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);

    IBaseMgrSettings* settings = first->GetSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetLanguage(), 1);
    EXPECT_EQ(settings->SetSIPLocalPort(6100), 0);
    EXPECT_EQ(CSettings::Instance()->GetSystemSIPPort(0), 6100) << "the port reaches the shared system settings";

    // One of the two references is still held here, so the settings pointer stays usable and the
    // port stays 6100. The second release is the last one: it puts the system port back to 5060,
    // and settings must not be touched after it.
    first->Release();
    EXPECT_EQ(settings->GetSIPLocalPort(), 6100);
    second->Release();
    EXPECT_EQ(CSettings::Instance()->GetSystemSIPPort(0), 5060);
}

TEST(HostLoad, UnloadWithReferencesHeldDestroysTheObjectOnce) {
    LoadedComponent component;
    ASSERT_TRUE(component.Loaded());
    IBaseMgrService* service = component.Get();
    // Two references are now held, one from Get and one from here, and neither is released before
    // the unload. After Unload the service pointer is dead, so the checks go through the shared
    // singletons instead.
    service->AddRef();
    service->GetSettings()->SetSIPLocalPort(6200);
    service->GetSettings()->SetLanguage(0);
    ASSERT_EQ(CiMORVError::instance()->GetLang(), "zh_CN");

    component.Unload();
    EXPECT_EQ(CSettings::Instance()->GetSystemSIPPort(0), 5060);
    EXPECT_EQ(CiMORVError::instance()->GetLang(), "en_US");

    // Loaded again, the component starts from nothing.
    LoadedComponent again;
    IBaseMgrService* fresh = again.Get();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetSettings()->GetLanguage(), 1);
    fresh->Release();
}

// The text the component gives is the build's version (the packages' and the
// version resources'), the headers' too, and it outlives the object.
TEST(HostLoad, GetVersionIsTheBuildsVersionAndOutlivesTheObject) {
    LoadedComponent component;
    ASSERT_TRUE(component.Loaded());
    IBaseMgrService* service = component.Get();
    ASSERT_NE(service, nullptr);
    const char* version = service->GetVersion();
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version, BASEMGR_BUILD_VERSION);
    EXPECT_STREQ(version, BASEMGR_VERSION);
    EXPECT_EQ(std::string(version), std::to_string(BASEMGR_VERSION_MAJOR) + "." +
                                        std::to_string(BASEMGR_VERSION_MINOR) + "." +
                                        std::to_string(BASEMGR_VERSION_PATCH));

    service->Release();
    EXPECT_STREQ(version, BASEMGR_BUILD_VERSION) << "the text after the last Release, library still loaded";
}

}  // namespace
