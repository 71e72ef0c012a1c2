// SPDX-License-Identifier: MIT
// The settings object: defaults, setters, getters and reset.
#include <gtest/gtest.h>

#include "BaseMgrSettingsImpl.h"
#include "CiMORVError.h"
#include "Settings.h"
#include "TraceRecorder.h"

namespace {

// Checks the settings singleton through its setters and getters, together with the two other
// singletons it acts on: ports show up in CSettings and the language in CiMORVError. These objects
// outlive a single test, so the fixture starts each one with a new settings object and new error
// texts, and destroys both afterwards. Destroying the settings also resets the system settings, so
// a port set in one test does not reach the next.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        CiMORVError::destroy();
        settings = CBaseMgrSettingsImpl::instance();
        ASSERT_NE(settings, nullptr);
    }
    void TearDown() override {
        CBaseMgrSettingsImpl::destroy();
        CiMORVError::destroy();
    }
    // Calls instance() each time, because a pointer kept across destroy() would dangle.
    static std::string ErrorLanguage() { return CiMORVError::instance()->GetLang(); }

    CBaseMgrSettingsImpl* settings = nullptr;
};

TEST_F(SettingsTest, NewObjectHasTheInitialValues) {
    EXPECT_EQ(settings->GetLanguage(), 1);
    EXPECT_EQ(settings->GetEnableIPv6(), 0);
    EXPECT_EQ(settings->GetEnableEncrypt(), 0);
    EXPECT_EQ(settings->GetSIPLocalPort(), 5060);
    EXPECT_EQ(settings->GetRTPLocalPortBase(), 10500);
}

TEST_F(SettingsTest, SingletonIsCreatedOnceAndFreshAfterDestroy) {
    EXPECT_EQ(CBaseMgrSettingsImpl::instance(), settings);
    settings->SetEnableIPv6(4);
    CBaseMgrSettingsImpl::destroy();
    CBaseMgrSettingsImpl::destroy();  // nothing to destroy: no effect
    // The fixture's pointer dangles after destroy(), so it must be fetched again before it is
    // used.
    settings = CBaseMgrSettingsImpl::instance();
    EXPECT_EQ(settings->GetEnableIPv6(), 0);
    EXPECT_EQ(settings->GetLanguage(), 1);
}

TEST_F(SettingsTest, LanguageOneDoesNothingAndOtherValuesSwitchToChinese) {
    EXPECT_EQ(settings->SetLanguage(1), 1);
    EXPECT_EQ(ErrorLanguage(), "en_US") << "SetLanguage(1) must not touch the error texts";

    EXPECT_EQ(settings->SetLanguage(7), 0);
    EXPECT_EQ(settings->GetLanguage(), 7);
    EXPECT_EQ(ErrorLanguage(), "zh_CN");

    EXPECT_EQ(settings->SetLanguage(0), 0);
    // The return value 1 means nothing was stored, so the 0 from the call before is still there.
    EXPECT_EQ(settings->SetLanguage(1), 1);
    EXPECT_EQ(settings->GetLanguage(), 0) << "English cannot be brought back";
}

TEST_F(SettingsTest, PortsRefuseZeroAndPassEverythingElseUnchanged) {
    struct Case {
        int port;
        int result;
    };
    const Case cases[] = {{0, -1}, {-1, 0}, {70000, 0}, {1, 0}, {65535, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        // Known ports before each row: a refused 0 must leave 5070 and 20000 standing, and a port
        // from the previous row cannot pass for this row's result.
        ASSERT_EQ(settings->SetSIPLocalPort(5070), 0);
        ASSERT_EQ(settings->SetRTPLocalPortBase(20000), 0);
        EXPECT_EQ(settings->SetSIPLocalPort(c.port), c.result);
        EXPECT_EQ(settings->SetRTPLocalPortBase(c.port), c.result);
        const int sip = c.result == 0 ? c.port : 5070;
        const int rtp = c.result == 0 ? c.port : 20000;
        EXPECT_EQ(settings->GetSIPLocalPort(), sip);
        EXPECT_EQ(CSettings::Instance()->GetSystemSIPPort(0), sip);
        EXPECT_EQ(settings->GetRTPLocalPortBase(), rtp);
        EXPECT_EQ(CSettings::Instance()->GetSystemRTPStartPort(0), rtp);
    }
}

TEST_F(SettingsTest, EncryptionIsAlwaysRefusedAndIPv6KeepsAnyValue) {
    // Even 0, the value already held, is refused; this same refusal is what ends ResetSettings
    // early.
    EXPECT_EQ(settings->SetEnableEncrypt(0), -1);
    EXPECT_EQ(settings->SetEnableEncrypt(1), -1);
    EXPECT_EQ(settings->GetEnableEncrypt(), 0);
    EXPECT_EQ(settings->SetEnableIPv6(5), 0);
    EXPECT_EQ(settings->GetEnableIPv6(), 5);
    EXPECT_EQ(settings->SetEnableIPv6(-2), 0);
    EXPECT_EQ(settings->GetEnableIPv6(), -2);
}

TEST_F(SettingsTest, ResetAppliesThreeDefaultsThenStopsAtEncryption) {
    // With 0 alone, an untouched value would look the same as one put back to the initial 0; 5
    // tells them apart.
    for (int ipv6 : {0, 5}) {
        SCOPED_TRACE(ipv6);
        TraceRecorder traces;
        settings->SetSIPLocalPort(6000);
        settings->SetRTPLocalPortBase(30000);
        settings->SetEnableIPv6(ipv6);

        EXPECT_EQ(settings->ResetSettings(), -1);
        // Reset stores language 0, not the 1 a new object starts with, so the error texts turn
        // Chinese.
        EXPECT_EQ(settings->GetLanguage(), 0);
        EXPECT_EQ(ErrorLanguage(), "zh_CN");
        EXPECT_EQ(settings->GetSIPLocalPort(), 5060);
        EXPECT_EQ(settings->GetRTPLocalPortBase(), 10500);
        EXPECT_EQ(settings->GetEnableIPv6(), ipv6) << "the IPv6 default is never reached";

        const auto lines = traces.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, 1);
        EXPECT_EQ(lines[0].module, "BaseMgrSettingsImpl");
        EXPECT_EQ(lines[0].message, "Can not ResetSettings!");
    }
}

TEST_F(SettingsTest, DestroyingTheSettingsResetsTheSystemSettings) {
    settings->SetSIPLocalPort(6001);
    CBaseMgrSettingsImpl::destroy();
    EXPECT_EQ(CSettings::Instance()->GetSystemSIPPort(0), 5060);
    // Gives the fixture a valid pointer again; TearDown destroys this new object.
    settings = CBaseMgrSettingsImpl::instance();
}

}  // namespace
