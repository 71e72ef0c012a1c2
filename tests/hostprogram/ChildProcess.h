// SPDX-License-Identifier: MIT
// Runs a program as a child process with its output in files, as a user's
// shell would: no console shared, stdin empty.
#ifndef TESTS_CHILDPROCESS_H
#define TESTS_CHILDPROCESS_H

#include <string>
#include <vector>

struct ChildResult {
    int exitCode = -1;  // 128 + n when ended by signal n
    bool timedOut = false;
    std::string out;
    std::string err;
};

class ChildProcess {
public:
    // program: a full path. environment: NAME=VALUE entries that replace or add
    // to the test's own. Output goes to files in outputFolder.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment, const std::string& outputFolder);
    // Kills the child if it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const;
    // What the child has written to stdout so far.
    std::string OutputSoFar() const;
    // Sends the POSIX signal; false where other processes cannot be signalled.
    bool Signal(int signalNumber);
    // Waits at most timeoutMs for the end; a child still running then is killed.
    ChildResult Wait(int timeoutMs);

private:
    // Reads both output files into result.
    void ReadOutput(ChildResult& result) const;

    struct State;
    State* state_;
    std::string outPath_;
    std::string errPath_;
};

// Runs the program to its end (or timeoutMs).
ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment, const std::string& outputFolder,
                     int timeoutMs = 60000);

#endif
