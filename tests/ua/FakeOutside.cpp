/*
 * Defines the socket, port, SIP and module functions under their real names, so that code linked
 * with them calls these instead. Calls are noted in the journal, and the answers come from the
 * script, which a test sets beforehand. Loading runs through the fakes in steps:
 * LoadSiblingLibrary gives the address of loaderModule, FindExport accepts that handle and gives
 * FakeGetZorlixService, and that returns the pump, whose calls land in the same journal.
 */
#include "FakeOutside.h"

#include <string>

#include "IMsgPumpService.h"
#include "PortFinder.h"
#include "SipStack.h"
#include "os/Module.h"
#include "os/Sockets.h"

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

// Both objects are changed in place, so references taken earlier from script() and journal() stay
// valid.
void Reset() {
    script() = Script();
    journal().clear();
}

namespace {

void Note(const std::string& call) { journal().push_back(call); }

std::string Args(int a, int b) { return "(" + std::to_string(a) + "," + std::to_string(b) + ")"; }

class FakePump final : public IMsgPumpService {
public:
    int PostWork(MsgPumpWork, void*) override {
        Note("PostWork");
        return 0;
    }
    // Only noted: the pump is a static object, so it can be handed out again after a release.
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

// Every name gets the same answer; which one was asked for shows only in the journal.
void* FakeGetZorlixService(const char* name, int reserved) {
    Note("GetZorlixService(" + std::string(name) + "," + std::to_string(reserved) + ")");
    return script().entryGivesPump ? &pump : nullptr;
}

}  // namespace
}  // namespace fake

using fake::Note;
using fake::script;

// Socket start-up (os/Sockets.h).
namespace os {
int SocketStartup(unsigned short version) {
    Note("SocketStartup(" + std::to_string(version) + ")");
    return script().socketStartup;
}
void SocketCleanup() { Note("SocketCleanup"); }
}  // namespace os

// Port finders (common element library).
int findUsablePort(int base, int count, int& port) {
    Note("findUsablePort" + fake::Args(base, count));
    // On a scripted failure the caller's port stays as it was.
    if (script().findPort == 0) port = script().sipPortFound;
    return script().findPort;
}

int findUsablePortPair(int base, int count, int& port) {
    Note("findUsablePortPair" + fake::Args(base, count));
    // Base 10500 selects the first pair's answers, any other base the second's.
    const bool first = base == 10500;
    const int result = first ? script().firstPair : script().secondPair;
    // Only -1 counts as failure here: a scripted 1 still writes the port, while findUsablePort
    // writes it for 0 alone.
    if (result != -1) port = first ? script().firstMediaPortFound : script().secondMediaPortFound;
    return result;
}

// The SIP stack.
int sipx_init(int a, int b, int port, int d) {
    Note("sipx_init(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(port) + "," +
         std::to_string(d) + ")");
    return script().sipxInit;
}
void sipx_set_mode(int mode) { Note("sipx_set_mode(" + std::to_string(mode) + ")"); }
void sipx_set_user_agent(const char* userAgent) { Note("sipx_set_user_agent(" + std::string(userAgent) + ")"); }
void sipx_set_media_port(int first, int second) { Note("sipx_set_media_port" + fake::Args(first, second)); }
void sipx_quit() { Note("sipx_quit"); }

// Module loading (os/Module.h): every function of the header, so the real
// ones are never linked in.
namespace os {
// This function and the next two give fixed answers and leave no journal entry.
std::string PlatformLibraryName(const char* dllName) { return dllName; }
std::string ModuleFolderOf(const void*) { return std::string(); }
ModuleHandle LoadLibraryByPath(const char*) { return nullptr; }
ModuleHandle LoadSiblingLibrary(const char* dllName, const void*) {
    Note("LoadSiblingLibrary(" + std::string(dllName) + ")");
    return script().loaderLoads ? &fake::loaderModule : nullptr;
}
void* FindExport(ModuleHandle module, const char* name) {
    Note("FindExport(" + std::string(name) + ")");
    if (module != &fake::loaderModule || !script().loaderHasEntry) return nullptr;
    return reinterpret_cast<void*>(&fake::FakeGetZorlixService);
}
// The mark (?) stands for a handle that LoadSiblingLibrary did not give out, null included.
void FreeLibraryHandle(ModuleHandle module) { Note(module == &fake::loaderModule ? "FreeLibraryHandle" : "FreeLibraryHandle(?)"); }
}  // namespace os
