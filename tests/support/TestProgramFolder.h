// SPDX-License-Identifier: MIT
// Where the test program runs from: the build puts the component, the
// stand-ins and the host program in the same folder.
#ifndef TESTS_SUPPORT_TESTPROGRAMFOLDER_H
#define TESTS_SUPPORT_TESTPROGRAMFOLDER_H

#include <string>

// The test program's folder, with its trailing separator; empty when it
// cannot be told.
std::string TestProgramFolder();

// An address inside the test program, for the OS layer's calls that place
// their caller (os::LoadSiblingLibrary).
const void* AddressInTestProgram();

#endif
