// SPDX-License-Identifier: MIT
#include "CiMORVTrace.h"

#include <cstddef>
#include <cstdio>
#include <ctime>
#include <new>
#include <string>

#include "MessageCatalog.h"
#include "os/EscapedText.h"
#include "os/LocalTime.h"
#include "os/TextEncoding.h"

namespace {

const char* LevelName(int level) {
    if (level < 0 || level > 3) return "????";
    return TraceLevelNames[level];
}

std::string TimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    os::ToLocalTime(now, local);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// The component's Chinese texts are GBK, which never reads as UTF-8; a
// message that does (a file name of a UTF-8 system in it) is taken as it is.
// The line on stderr is UTF-8 with no control character or line break of any
// kind, whoever traced it: names are escaped where they enter a message, and
// a message of another caller that holds one still makes one line.
std::string ShownOnConsole(const std::string& message) {
    return os::EscapedUtf8(os::IsUtf8(message) ? message : os::GbkToUtf8(message));
}

}  // namespace

namespace {
// The trace object's home: static storage, so its creation never allocates
// (no out-of-memory on a first trace line), and it is never destroyed, so a
// line written while the process exits, from any thread or any library's
// static destructor, still finds it.
alignas(CiMORVTrace) unsigned char theStorage[sizeof(CiMORVTrace)];
}  // namespace

CiMORVTrace* CiMORVTrace::instance(const std::string& /*name*/) {
    // Built once, by the first caller; others wait for it.
    static CiMORVTrace* const theTrace = new (theStorage) CiMORVTrace();
    return theTrace;
}

CiMORVTrace::CiMORVTrace()
    : level_(kTraceInfo), levelChosen_(false), sink_(nullptr), sinkContext_(nullptr), console_(true) {}

void CiMORVTrace::Traceout(int level, const std::string& module, const std::string& file, int line,
                           const std::string& message) {
    os::CriticalSectionGuard guard(lock_);
    if (level > level_) return;
    if (sink_ != nullptr) sink_(sinkContext_, level, module, file, line, message);
    if (!console_) return;
    try {
        const std::string shown = ShownOnConsole(message);
        std::fprintf(stderr, "%s %s [%s] %s:%d %s\n", TimeStamp().c_str(), LevelName(level),
                     os::EscapedUtf8(module).c_str(), os::EscapedUtf8(file).c_str(), line, shown.c_str());
        std::fflush(stderr);
    } catch (...) {
        // Out of memory: the line is lost, the caller is not disturbed.
    }
}

void CiMORVTrace::SetTraceLevel(int level) {
    os::CriticalSectionGuard guard(lock_);
    // Each service object sets its level as it initialises; the host's
    // choice outlasts them.
    if (!levelChosen_) level_ = level;
}

void CiMORVTrace::ChooseTraceLevel(int level) {
    os::CriticalSectionGuard guard(lock_);
    level_ = level;
    levelChosen_ = true;
}

int CiMORVTrace::GetTraceLevel() {
    os::CriticalSectionGuard guard(lock_);
    return level_;
}

void CiMORVTrace::SetSink(TraceSink sink, void* context) {
    os::CriticalSectionGuard guard(lock_);
    sink_ = sink;
    sinkContext_ = context;
}

void CiMORVTrace::SetConsoleOutput(bool enabled) {
    os::CriticalSectionGuard guard(lock_);
    console_ = enabled;
}
