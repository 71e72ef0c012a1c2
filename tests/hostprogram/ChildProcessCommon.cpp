// SPDX-License-Identifier: MIT
// The parts of ChildProcess that are the same on every system.
#include <fstream>
#include <iterator>

#include "ChildProcess.h"

namespace {
// Binary mode keeps line ends as the child wrote them; a file that cannot be opened reads as
// empty.
std::string ReadFile(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}
}  // namespace

// Rereads the file from its start, so each result holds the earlier output too.
std::string ChildProcess::OutputSoFar() const { return ReadFile(outPath_); }

ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment, const std::string& outputFolder, int timeoutMs) {
    ChildProcess child(program, arguments, environment, outputFolder);
    // A child that did not start comes back with exitCode -1.
    return child.Wait(timeoutMs);
}

void ChildProcess::ReadOutput(ChildResult& result) const {
    result.out = ReadFile(outPath_);
    result.err = ReadFile(errPath_);
}
