// SPDX-License-Identifier: MIT
// The service object's lifetime: hand-out, reference count, destruction, and
// the out-of-memory paths.
#include <gtest/gtest.h>

#include <cstdlib>

#include "AllocationFailure.h"
#include "CiMORVError.h"
#include "CiMORVTrace.h"
#include "IBaseMgrService.h"
#include "IBaseMgrSettings.h"
#include "Settings.h"
#include "TraceRecorder.h"

extern "C" IBaseMgrService* GetBaseMgrService();

using testing_support::AllocationFailureGuard;

TEST(ServiceLifetime, SameObjectIsCountedAndDestroyedOnTheLastRelease) {
    IBaseMgrService* first = GetBaseMgrService();
    ASSERT_NE(first, nullptr);
    IBaseMgrService* second = GetBaseMgrService();
    EXPECT_EQ(first, second);

    // A port set now lives in the system settings until the object is destroyed.
    ASSERT_EQ(first->GetSettings()->SetSIPLocalPort(7000), 0);
    first->Release();
    EXPECT_EQ(CSettings::Instance()->GetSystemSIPPort(0), 7000) << "first Release destroyed the object";
    EXPECT_EQ(first->GetSettings()->GetSIPLocalPort(), 7000);

    second->Release();
    EXPECT_EQ(CSettings::Instance()->GetSystemSIPPort(0), 5060) << "last Release did not destroy the object";
}

TEST(ServiceLifetime, AddRefKeepsTheObjectUntilEveryReferenceIsBack) {
    IBaseMgrService* service = GetBaseMgrService();
    service->AddRef();
    service->GetSettings()->SetRTPLocalPortBase(20000);
    service->Release();
    EXPECT_EQ(CSettings::Instance()->GetSystemRTPStartPort(0), 20000);
    service->Release();
    EXPECT_EQ(CSettings::Instance()->GetSystemRTPStartPort(0), 10500);
}

TEST(ServiceLifetime, NewObjectAfterDestructionStartsFromInitialSettings) {
    IBaseMgrService* service = GetBaseMgrService();
    IBaseMgrSettings* settings = service->GetSettings();
    settings->SetLanguage(0);
    settings->SetEnableIPv6(3);
    EXPECT_EQ(CiMORVError::instance()->GetLang(), "zh_CN");
    service->Release();
    // Destruction also destroyed the error-text object.
    EXPECT_EQ(CiMORVError::instance()->GetLang(), "en_US");

    CiMORVTrace::instance(std::string())->SetTraceLevel(3);
    service = GetBaseMgrService();
    settings = service->GetSettings();
    EXPECT_EQ(settings->GetLanguage(), 1);
    EXPECT_EQ(settings->GetEnableIPv6(), 0);
    EXPECT_EQ(CiMORVTrace::instance(std::string())->GetTraceLevel(), 2) << "initialisation sets level 2";
    service->Release();
}

TEST(ServiceLifetime, NoMemoryForTheServiceObjectIsANullResultAndATraceLine) {
    TraceRecorder traces;
    {
        AllocationFailureGuard failFirst(0);
        EXPECT_EQ(GetBaseMgrService(), nullptr);
    }
    ASSERT_EQ(traces.Lines().size(), 1u);
    const TraceRecord line = traces.Lines()[0];
    EXPECT_EQ(line.level, 0);
    EXPECT_EQ(line.module, "BaseMgrService");
    EXPECT_EQ(line.message, "Not enough memory!");
    EXPECT_NE(line.file.find("BaseMgrServiceImpl.cpp"), std::string::npos);
    EXPECT_GT(line.line, 0);

    // The singleton stayed empty: the next call tries again.
    IBaseMgrService* service = GetBaseMgrService();
    ASSERT_NE(service, nullptr);
    EXPECT_NE(service->GetSettings(), nullptr);
    service->Release();
}

// Without a settings object the service is handed out uninitialised, never
// counted and never destroyed by Release. It stays for the life of the
// library, so this runs in a process of its own.
TEST(ServiceLifetimeDeathTest, NoMemoryForTheSettingsObjectGivesAnUninitialisedService) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TraceRecorder traces;
            CiMORVTrace::instance(std::string())->SetTraceLevel(3);
            IBaseMgrService* service = nullptr;
            {
                AllocationFailureGuard failSecond(1);  // the service object, then the settings object
                service = GetBaseMgrService();
            }
            bool ok = service != nullptr && service->GetSettings() == nullptr &&
                      traces.Count("BaseMgr", "Not enough memory!") == 1 &&
                      CiMORVTrace::instance(std::string())->GetTraceLevel() == 3;
            // Never counted: any number of Releases leaves it in place.
            service->AddRef();
            service->Release();
            service->Release();
            ok = ok && GetBaseMgrService() == service && service->GetSettings() == nullptr;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
