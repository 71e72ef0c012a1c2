// SPDX-License-Identifier: MIT
// Fakes of everything the user agent does outside the component, handed to
// the service as its steps: socket start-up, the port finders, the SIP stack,
// module loading, the component loader's entry and the message pump. Each
// call is written to one journal, in order; what the calls return comes from
// the script.
#ifndef TESTS_UA_FAKEUSERAGENTSTEPS_H
#define TESTS_UA_FAKEUSERAGENTSTEPS_H

#include <string>
#include <vector>

#include "UserAgentSteps.h"

namespace fake {

struct Script {
    int socketStartup = 0;
    int findPort = 0;
    int sipPortFound = 5070;
    int sipxInit = 0;
    // What the stack's library is said to lack after a failed sipx_init; empty: it is loaded.
    std::string stackLibraryProblem;
    int firstPair = 0;
    int firstMediaPortFound = 10502;
    int secondPair = 0;
    int secondMediaPortFound = 10513;
    bool loaderLoads = true;
    bool loaderHasEntry = true;
    bool entryGivesPump = true;
};

// The script for the next calls; Reset restores the defaults above and empties the journal.
Script& script();
std::vector<std::string>& journal();
void Reset();

// The fakes as the user agent's steps.
const UserAgentSteps& Steps();

}  // namespace fake

#endif
