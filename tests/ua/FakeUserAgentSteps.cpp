// SPDX-License-Identifier: MIT
#include "FakeUserAgentSteps.h"

#include <string>

#include "IMsgPumpService.h"
#include "LastFailure.h"

namespace fake {

// Never destroyed: a service still present at exit may call in after the
// static objects of this file are gone.
Script& script() {
    static Script* const theScript = new Script();
    return *theScript;
}

std::vector<std::string>& journal() {
    static std::vector<std::string>* const theJournal = new std::vector<std::string>();
    return *theJournal;
}

void Reset() {
    // Assigns into the same object, so references obtained from script() earlier stay valid and
    // see the defaults.
    script() = Script();
    journal().clear();
}

namespace {

void Note(const std::string& call) { journal().push_back(call); }

// No space after the comma: Args(10500, 10) gives "(10500,10)", and expected journal entries must
// match that text exactly.
std::string Args(int a, int b) { return "(" + std::to_string(a) + "," + std::to_string(b) + ")"; }

// Holds no state and runs no work: PostWork drops the function it is given. Release just leaves a
// note, so the one static pump can be handed out again after it.
class FakePump final : public IMsgPumpService {
public:
    int PostWork(MsgPumpWork, void*) override {
        Note("PostWork");
        return 0;
    }
    void Release() override { Note("Release"); }
    int StartPump() override {
        Note("StartPump");
        return 0;
    }
    int StopPump() override {
        Note("StopPump");
        return 0;
    }
};

FakePump pump;
int loaderModule;  // its address is the loader's handle

// The request is noted before the script decides, so a refused one shows in the journal too.
void* FakeGetZorlixService(const char* name, int reserved) {
    Note("GetZorlixService(" + std::string(name) + "," + std::to_string(reserved) + ")");
    return script().entryGivesPump ? &pump : nullptr;
}

// Socket start-up.
int SocketStartup(unsigned short version) {
    Note("SocketStartup(" + std::to_string(version) + ")");
    return script().socketStartup;
}
void SocketCleanup() { Note("SocketCleanup"); }

// Port finders.
int FindUsablePort(int base, int count, int& port) {
    Note("findUsablePort" + Args(base, count));
    // The port is written on success alone; with another findPort value the caller's variable
    // keeps what it held.
    if (script().findPort == 0) port = script().sipPortFound;
    return script().findPort;
}

int FindUsablePortPair(int base, int count, int& port) {
    Note("findUsablePortPair" + Args(base, count));
    // The base tells the two searches apart: 10500 takes the first pair's script, any other base
    // the second's. With the defaults, 10500 yields port 10502 and another base yields 10513.
    const bool first = base == 10500;
    const int result = first ? script().firstPair : script().secondPair;
    // Unlike FindUsablePort, which writes the port for 0 alone, this one withholds it just for -1:
    // a scripted result of 1 would still set it.
    if (result != -1) port = first ? script().firstMediaPortFound : script().secondMediaPortFound;
    return result;
}

// The SIP stack.
int SipxInit(int a, int b, int port, int d) {
    Note("sipx_init(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(port) + "," +
         std::to_string(d) + ")");
    return script().sipxInit;
}
void SipxSetMode(int mode) { Note("sipx_set_mode(" + std::to_string(mode) + ")"); }
void SipxSetUserAgent(const char* userAgent) { Note("sipx_set_user_agent(" + std::string(userAgent) + ")"); }
void SipxSetMediaPort(int first, int second) { Note("sipx_set_media_port" + Args(first, second)); }
void SipxQuit() { Note("sipx_quit"); }
// A question, not a call outside: left out of the journal.
bool SipStackLibraryProblem(FailureText& text) {
    if (script().stackLibraryProblem.empty()) return false;
    text.Add(script().stackLibraryProblem.c_str());
    return true;
}

// Module loading.
os::ModuleHandle LoadSiblingLibrary(const char* dllName, const void*) {
    Note("LoadSiblingLibrary(" + std::string(dllName) + ")");
    // The address of loaderModule serves as a non-null handle that the two functions below can
    // recognise; nothing is really loaded.
    return script().loaderLoads ? &loaderModule : nullptr;
}
void* FindExport(os::ModuleHandle module, const char* name) {
    Note("FindExport(" + std::string(name) + ")");
    // A handle other than the loader's finds nothing, even when the script says that the entry
    // exists.
    if (module != &loaderModule || !script().loaderHasEntry) return nullptr;
    return reinterpret_cast<void*>(&FakeGetZorlixService);
}
void FreeLibraryHandle(os::ModuleHandle module) {
    // A handle that did not come from LoadSiblingLibrary, null included, is journalled with "(?)",
    // so a wrong release differs from the expected entry.
    Note(module == &loaderModule ? "FreeLibraryHandle" : "FreeLibraryHandle(?)");
}

}  // namespace

const UserAgentSteps& Steps() {
    // The initialisers are matched to the members of UserAgentSteps by position, so their order
    // must follow that struct. The table itself stays constant; the fakes read the script at each
    // call, so a test may change it after the steps were handed over.
    static const UserAgentSteps steps = {
        &SocketStartup,      &SocketCleanup,    &FindUsablePort,   &FindUsablePortPair, &SipxInit,
        &SipxSetMode,        &SipxSetUserAgent, &SipxSetMediaPort, &SipxQuit,           &SipStackLibraryProblem,
        &LoadSiblingLibrary, &FindExport,       &FreeLibraryHandle};
    return steps;
}

}  // namespace fake
