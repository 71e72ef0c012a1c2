// SPDX-License-Identifier: MIT
// The fixture the file-failure tests start from: a stored settings file of
// the five keys and the settings object, destroyed after each test.
#ifndef TESTS_SETTINGSFILE_STOREDSETTINGSFILE_H
#define TESTS_SETTINGSFILE_STOREDSETTINGSFILE_H

#include <gtest/gtest.h>

#include <string>

#include "BaseMgrSettingsImpl.h"
#include "FileBytes.h"
#include "TemporaryFolder.h"

class StoredSettingsFile : public ::testing::Test {
protected:
    // The bytes stored before each test, which a failed save must leave.
    static inline const std::string kStored =
        "[BaseMgrSetting]\r\nLanguage=english\r\nSIPLocalPort=5070\r\nRTPLocalPortBase=20000\r\nEnableIPv6=1\r\n";

    // A fixture that adds to this checks HasFatalFailure() first.
    void SetUp() override {
        WriteBytes(path, kStored);
        settings = CBaseMgrSettingsImpl::instance();
        ASSERT_NE(settings, nullptr);
    }
    void TearDown() override { CBaseMgrSettingsImpl::destroy(); }

    TemporaryFolder folder;
    std::string path = folder.File("settings.ini");
    CBaseMgrSettingsImpl* settings = nullptr;
};

#endif
