// SPDX-License-Identifier: MIT
// basemgr-host run as its users run it: the program next to the tests, each
// test in a fresh folder of its own.
#ifndef TESTS_HOSTPROGRAMFIXTURE_H
#define TESTS_HOSTPROGRAMFIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TemporaryFolder.h"

class HostProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the program to its end.
    ChildResult Run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});
    // Starts it and leaves it running.
    std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& arguments,
                                        const std::vector<std::string>& environment = {});

    // The test's own folder, and basemgr.ini in it (not created).
    const std::string& Folder() const { return folder_; }
    std::string SettingsFile() const;

    // The folder of the built program, component and stand-ins.
    static std::string BinFolder();
    static std::string ProgramPath();

private:
    std::string NextOutputFolder();

    // Kept after a failure, to look at.
    std::unique_ptr<TemporaryFolder> temporaryFolder_;
    std::string folder_;
    int runs_ = 0;
};

std::vector<std::string> Lines(const std::string& text);
bool Contains(const std::string& text, const std::string& part);
// Each part found after the one before it; the first missing one otherwise.
::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& parts);

// The value of a field of a one-line JSON object: a string without its quotes,
// anything else as written; empty when the field is missing.
std::string JsonField(const std::string& line, const std::string& name);

// "SIPLocalPort=<a port free a moment ago>", for --set: a run that must get
// past the SIP port search searches away from the default ports, which other
// tests running beside it search from.
std::string FreeSipPortSetting();

// The run reports success exactly when it saved the settings file, which did
// not exist before the run.
void ExpectRunEndedAndSaved(const ChildResult& result, const std::string& settingsFile);

#endif
