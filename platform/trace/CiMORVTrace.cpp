#include "CiMORVTrace.h"

#include <cstdio>
#include <ctime>

#include "os/TextEncoding.h"

namespace {

const char* const kLevelNames[] = {"CRIT", "ERRO", "WARN", "INFO"};

const char* LevelName(int level) {
    if (level < 0 || level > 3) return "????";
    return kLevelNames[level];
}

std::string TimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

}  // namespace

namespace {
// Owns the trace object. Constructed when this library loads, before any
// library that uses it, so it is destroyed after them: a trace line from their
// static destructors still finds the object, and unloading frees it.
struct TraceHolder {
    CiMORVTrace* trace = nullptr;
    ~TraceHolder() { delete trace; }
};
TraceHolder theHolder;
os::CriticalSection theHolderLock;  // guards theHolder.trace
}  // namespace

CiMORVTrace* CiMORVTrace::instance(const std::string& /*name*/) {
    os::CriticalSectionGuard guard(theHolderLock);
    if (theHolder.trace == nullptr) theHolder.trace = new CiMORVTrace();
    return theHolder.trace;
}

CiMORVTrace::CiMORVTrace() : level_(kTraceInfo), sink_(nullptr), sinkContext_(nullptr), console_(true) {}

void CiMORVTrace::Traceout(int level, const std::string& module, const std::string& file, int line,
                           const std::string& message) {
    os::CriticalSectionGuard guard(lock_);
    if (level > level_) return;
    if (sink_ != nullptr) sink_(sinkContext_, level, module, file, line, message);
    if (!console_) return;
    try {
        const std::string shown = os::GbkToUtf8(message);
        std::fprintf(stderr, "%s %s [%s] %s:%d %s\n", TimeStamp().c_str(), LevelName(level),
                     module.c_str(), file.c_str(), line, shown.c_str());
        std::fflush(stderr);
    } catch (...) {
        // Out of memory: the line is lost, the caller is not disturbed.
    }
}

void CiMORVTrace::SetTraceLevel(int level) {
    os::CriticalSectionGuard guard(lock_);
    level_ = level;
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
