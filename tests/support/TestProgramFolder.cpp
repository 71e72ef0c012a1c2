// SPDX-License-Identifier: MIT
#include "TestProgramFolder.h"

#include "os/Module.h"

namespace {
// Linked into the test program itself, as this whole library is.
void FunctionInTestProgram() {}
}  // namespace

const void* AddressInTestProgram() { return reinterpret_cast<const void*>(&FunctionInTestProgram); }

std::string TestProgramFolder() { return os::ModuleFolderOf(AddressInTestProgram()); }
