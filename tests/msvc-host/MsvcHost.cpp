// SPDX-License-Identifier: MIT
// A host built as Microsoft's compiler builds them (clang in MSVC mode, no C
// runtime): it loads BaseMgrService.dll by full path, takes it through the
// typical run and checks every result. Its virtual calls go through tables
// laid out by the Microsoft C++ ABI, the component's through GCC's, so a
// passing run shows that both agree on the slots and calling conventions.
//
// Usage: msvc-host.exe PATH\BaseMgrService.dll SETTINGS-FILE
// Exit status: 0 the run passed, 1 a result was not as expected, 2 bad usage.
#include "BaseMgrTraceSink.h"
#include "IBaseMgrService.h"
#include "IBaseMgrSettings.h"
#include "ITimerCallback.h"
#include "ITimerService.h"
#include "Kernel32.h"
#include "MessageCatalogTables.h"

namespace {

void Write(const char* text) {
    DWORD length = 0;
    while (text[length] != '\0') ++length;
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, length, &written, nullptr);
}

// 32-bit arithmetic only: 64-bit division is a runtime call on x86.
void WriteNumber(int value) {
    char digits[16];
    int at = sizeof digits - 1;
    digits[at] = '\0';
    const bool negative = value < 0;
    unsigned rest = negative ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits[--at] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (negative) digits[--at] = '-';
    Write(digits + at);
}

[[noreturn]] void Fail(const char* what, int got, int want) {
    Write("msvc-host: FAIL ");
    Write(what);
    Write(": got ");
    WriteNumber(got);
    Write(", want ");
    WriteNumber(want);
    Write("\n");
    ExitProcess(1);
}

void Expect(const char* what, int got, int want) {
    if (got != want) Fail(what, got, want);
}

void ExpectPointer(const char* what, const void* pointer) {
    if (pointer == nullptr) Fail(what, 0, 1);  // null
}

// The command line split into at most three words; quotes group a word.
struct Arguments {
    char text[2048];
    const char* words[3];
    int count;
};

void SplitCommandLine(Arguments& arguments) {
    const char* in = GetCommandLineA();
    char* out = arguments.text;
    char* const end = arguments.text + sizeof arguments.text - 1;
    arguments.count = 0;
    while (*in != '\0' && arguments.count < 3) {
        while (*in == ' ' || *in == '\t') ++in;
        if (*in == '\0') break;
        arguments.words[arguments.count++] = out;
        bool quoted = false;
        while (*in != '\0' && (quoted || (*in != ' ' && *in != '\t'))) {
            if (*in == '"') {
                quoted = !quoted;
            } else if (out < end) {
                *out++ = *in;
            }
            ++in;
        }
        if (out < end) *out++ = '\0';
    }
    *end = '\0';
}

// Notes each report. OnTimer runs on the component's timer thread, the
// checks on the main thread: the fields are read and written atomically.
class TimerReports final : public ITimerCallback {
public:
    int OnTimer(int total, int id) override {
        if (__atomic_load_n(&reports_, __ATOMIC_ACQUIRE) == 0) __atomic_store_n(&first_, total, __ATOMIC_RELAXED);
        if (id != __atomic_load_n(&expectedId_, __ATOMIC_RELAXED)) __atomic_store_n(&wrongId_, id, __ATOMIC_RELAXED);
        if (GetCurrentThreadId() == mainThread_) __atomic_store_n(&onMainThread_, 1, __ATOMIC_RELAXED);
        const int previous = __atomic_load_n(&last_, __ATOMIC_RELAXED);
        if (__atomic_load_n(&reports_, __ATOMIC_RELAXED) != 0 && total <= previous)
            __atomic_store_n(&notRising_, 1, __ATOMIC_RELAXED);
        __atomic_store_n(&last_, total, __ATOMIC_RELAXED);
        __atomic_add_fetch(&reports_, 1, __ATOMIC_RELEASE);
        return 0;
    }

    void Expect(int id) {
        mainThread_ = GetCurrentThreadId();
        __atomic_store_n(&expectedId_, id, __ATOMIC_RELAXED);
    }
    int Reports() const { return __atomic_load_n(&reports_, __ATOMIC_ACQUIRE); }
    int First() const { return __atomic_load_n(&first_, __ATOMIC_RELAXED); }
    int Last() const { return __atomic_load_n(&last_, __ATOMIC_RELAXED); }
    int WrongId() const { return __atomic_load_n(&wrongId_, __ATOMIC_RELAXED); }
    int OnMainThread() const { return __atomic_load_n(&onMainThread_, __ATOMIC_RELAXED); }
    int NotRising() const { return __atomic_load_n(&notRising_, __ATOMIC_RELAXED); }

private:
    DWORD mainThread_ = 0;
    int expectedId_ = 0;
    int reports_ = 0;
    int first_ = 0;
    int last_ = 0;
    int wrongId_ = 0;
    int onMainThread_ = 0;
    int notRising_ = 0;
};

bool SameText(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}

// The host's log, as the trace library's plain sink fills it.
struct HostLog {
    int lines = 0;
    int level = -1;
    int moduleMatches = 0;
    int messageMatches = 0;

    static void BASEMGR_TRACE_CALL Sink(void* context, int level, const char* module, const char* /*file*/,
                                        int /*line*/, const char* message) {
        HostLog* log = static_cast<HostLog*>(context);
        ++log->lines;
        log->level = level;
        log->moduleMatches = SameText(module, "BaseMgrSettingsImpl");
        log->messageMatches = SameText(message, "Can not ResetSettings!");
    }
};

void CheckSettings(IBaseMgrSettings* settings, const char* file) {
    Expect("GetLanguage, initial (English)", settings->GetLanguage(), 1);
    Expect("SetLanguage(1)", settings->SetLanguage(1), 1);
    Expect("SetSIPLocalPort(0)", settings->SetSIPLocalPort(0), -1);
    Expect("SetSIPLocalPort(5071)", settings->SetSIPLocalPort(5071), 0);
    Expect("GetSIPLocalPort", settings->GetSIPLocalPort(), 5071);
    Expect("SetRTPLocalPortBase(10600)", settings->SetRTPLocalPortBase(10600), 0);
    Expect("GetRTPLocalPortBase", settings->GetRTPLocalPortBase(), 10600);
    Expect("SetEnableEncrypt(1)", settings->SetEnableEncrypt(1), -1);
    Expect("GetEnableEncrypt", settings->GetEnableEncrypt(), 0);
    Expect("SetEnableIPv6(7)", settings->SetEnableIPv6(7), 0);
    Expect("GetEnableIPv6", settings->GetEnableIPv6(), 7);

    Expect("SaveSettings", settings->SaveSettings(file), 0);
    Expect("SetSIPLocalPort(6000)", settings->SetSIPLocalPort(6000), 0);
    Expect("SetEnableIPv6(0)", settings->SetEnableIPv6(0), 0);
    Expect("LoadSettings", settings->LoadSettings(file), 0);
    Expect("GetSIPLocalPort, loaded", settings->GetSIPLocalPort(), 5071);
    Expect("GetRTPLocalPortBase, loaded", settings->GetRTPLocalPortBase(), 10600);
    Expect("GetEnableIPv6, loaded", settings->GetEnableIPv6(), 7);
    Expect("GetLanguage, loaded", settings->GetLanguage(), 1);
}

// Interval 250 against passes of 100 ms: a report every 500 ms, totals
// stepping by 2, counted on from the count given to AddTimer.
void CheckTimer(ITimerService* timers) {
    const int kCount = 1000;
    const int kInterval = 250;
    TimerReports reports;
    Expect("SetCallback(null)", timers->SetCallback(nullptr), -1);
    Expect("SetCallback", timers->SetCallback(&reports), 0);
    Expect("AddTimer(0, 0)", timers->AddTimer(0, 0), -1);
    const int id = timers->AddTimer(kCount, kInterval);
    if (id < 1) Fail("AddTimer(1000, 250)", id, 1);
    reports.Expect(id);
    Expect("StopTimer before start", timers->StopTimer(id), -1);
    const DWORD started = GetTickCount();
    Expect("StartTimer", timers->StartTimer(id), 0);
    while (reports.Reports() < 3 && GetTickCount() - started < 20000) Sleep(50);
    Expect("StopTimer", timers->StopTimer(id), 0);
    const DWORD elapsed = GetTickCount() - started;
    Expect("ClearCallback", timers->ClearCallback(), 0);
    Expect("ClearCallback again", timers->ClearCallback(), -1);
    Expect("RemoveTimer", timers->RemoveTimer(id), 0);
    Expect("RemoveTimer again", timers->RemoveTimer(id), -1);
    Expect("StartTimer after removal", timers->StartTimer(id), -1);

    if (reports.Reports() < 3) Fail("timer reports within 20 s", reports.Reports(), 3);
    Expect("OnTimer id", reports.WrongId(), 0);
    Expect("OnTimer on the main thread", reports.OnMainThread(), 0);
    Expect("OnTimer totals rising", reports.NotRising(), 0);
    // Totals count whole intervals on from kCount: never below it, never
    // beyond what the time passed allows.
    if (reports.First() < kCount) Fail("first total", reports.First(), kCount);
    const int most = kCount + static_cast<int>(elapsed / kInterval);
    if (reports.Last() > most) Fail("last total", reports.Last(), most);
}

// The SIP local port of the settings file; the script holds it while the host runs.
constexpr int kHeldSipPort = 5071;

int Run(const char* libraryPath, const char* settingsFile) {
    // LOAD_WITH_ALTERED_SEARCH_PATH: the DLL's own imports (stack.dll, ...)
    // are found beside it. A plain LoadLibrary of a full path would look for
    // them beside this program and fail with error 126.
    HMODULE library = LoadLibraryExA(libraryPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr) Fail("LoadLibraryExA (error)", static_cast<int>(GetLastError()), 0);
    // GetBaseMgrServiceFn has the default calling convention, __cdecl, as
    // the component's export has.
    const auto get = reinterpret_cast<GetBaseMgrServiceFn>(GetProcAddress(library, "GetBaseMgrService"));
    ExpectPointer("GetProcAddress(GetBaseMgrService)", reinterpret_cast<const void*>(get));

    IBaseMgrService* service = get();
    ExpectPointer("GetBaseMgrService", service);
    IBaseMgrService* again = get();
    Expect("GetBaseMgrService again, same object", again == service, 1);
    again->Release();

    IBaseMgrSettings* settings = service->GetSettings();
    ExpectPointer("GetSettings", settings);
    Expect("GetLastFailure of a new object", service->GetLastFailure(nullptr, 0), kBaseMgrNoFailure);
    // The loaded component's version is the one these headers name.
    const char* version = service->GetVersion();
    ExpectPointer("GetVersion", version);
    bool sameVersion = true;
    for (unsigned k = 0; k < sizeof BASEMGR_VERSION; ++k) sameVersion = sameVersion && version[k] == BASEMGR_VERSION[k];
    Expect("GetVersion is BASEMGR_VERSION", sameVersion, true);
    CheckSettings(settings, settingsFile);

    Expect("StopUA before start", service->StopUA(), 1);
    Expect("GetUAPort before start", service->GetUAPort(), 0);
    Expect("StartUA", service->StartUA(), 0);
    Expect("StartUA again", service->StartUA(), 1);
    // The configured port, 5071, is held by the script that runs this host:
    // the user agent took a later one, and says which.
    const int port = service->GetUAPort();
    if (port <= kHeldSipPort || port >= kHeldSipPort + 500) Fail("GetUAPort, 5071 held", port, kHeldSipPort + 1);
    // The catalog as this compiler takes it: the header-only tables (the
    // .zip's static library is mingw-w64's). Row 81 is what a host shows
    // when StartUA fails; 0 is "unknown", GBK CEB4 D6AA in Chinese.
    Write("msvc-host: catalog row 81: ");
    Write(BaseMgrCatalog::EnglishMessages[81].summary);
    Write("\n");
    const char* unknown = BaseMgrCatalog::SimplifiedChineseMessages[0].summary;
    Expect("catalog GBK bytes of row 0",
           static_cast<unsigned char>(unknown[0]) == 0xCE && static_cast<unsigned char>(unknown[3]) == 0xAA &&
               unknown[4] == '\0',
           1);
    Write("msvc-host: user agent on SIP port ");
    WriteNumber(port);
    Write("\n");

    ITimerService* timers = service->GetTimerService();
    ExpectPointer("GetTimerService", timers);
    Expect("GetTimerService again, same object", service->GetTimerService() == timers, 1);
    CheckTimer(timers);
    Expect("ReleaseTimerService", service->ReleaseTimerService(), 0);

    Expect("StopUA", service->StopUA(), 0);
    Expect("StopUA again", service->StopUA(), 1);
    Expect("GetUAPort after StopUA", service->GetUAPort(), 0);

    // The trace library came with the component; its sink takes the error
    // line of ResetSettings, which stops at encryption (always refused).
    HMODULE traceLibrary = GetModuleHandleA("imorvtrace.dll");
    ExpectPointer("GetModuleHandleA(imorvtrace.dll)", traceLibrary);
    const auto setSink = reinterpret_cast<SetBaseMgrTraceSinkFn>(GetProcAddress(traceLibrary, "SetBaseMgrTraceSink"));
    ExpectPointer("GetProcAddress(SetBaseMgrTraceSink)", reinterpret_cast<const void*>(setSink));
    HostLog log;
    Expect("SetBaseMgrTraceSink", setSink(&HostLog::Sink, &log, 0), 0);
    Expect("ResetSettings", settings->ResetSettings(), -1);
    Expect("SetBaseMgrTraceSink(null)", setSink(nullptr, nullptr, 1), 0);
    Expect("trace lines in the host's log", log.lines, 1);
    Expect("trace line level", log.level, 1);
    Expect("trace line module", log.moduleMatches, 1);
    Expect("trace line message", log.messageMatches, 1);
    // Why the reset failed, cut to a buffer just long enough for its first words.
    char reason[16];
    const char kReasonStart[] = "ResetSettings: ";
    Expect("GetLastFailure after ResetSettings", service->GetLastFailure(reason, sizeof reason),
           kBaseMgrSettingRefused);
    bool same = true;
    for (unsigned k = 0; k < sizeof reason; ++k) same = same && reason[k] == kReasonStart[k];
    Expect("GetLastFailure text, cut to the buffer", same, true);
    // The host's trace level: 0 keeps only critical lines, so the error line
    // of a second ResetSettings stays out of the log.
    const auto setLevel =
        reinterpret_cast<SetBaseMgrTraceLevelFn>(GetProcAddress(traceLibrary, "SetBaseMgrTraceLevel"));
    ExpectPointer("GetProcAddress(SetBaseMgrTraceLevel)", reinterpret_cast<const void*>(setLevel));
    Expect("SetBaseMgrTraceLevel(4)", setLevel(4), -1);
    Expect("SetBaseMgrTraceLevel(0)", setLevel(0), 0);
    Expect("SetBaseMgrTraceSink again", setSink(&HostLog::Sink, &log, 0), 0);
    Expect("ResetSettings at level 0", settings->ResetSettings(), -1);
    Expect("SetBaseMgrTraceSink(null) again", setSink(nullptr, nullptr, 1), 0);
    Expect("no error line at level 0", log.lines, 1);
    Expect("SetBaseMgrTraceLevel(2)", setLevel(2), 0);
    Expect("GetLanguage, reset (Chinese)", settings->GetLanguage(), 0);
    Expect("GetSIPLocalPort, reset", settings->GetSIPLocalPort(), 5060);
    Expect("GetRTPLocalPortBase, reset", settings->GetRTPLocalPortBase(), 10500);

    // A reference taken and given back: the object, with its reset settings,
    // outlives the Release (a new one would have the initial English).
    service->AddRef();
    service->Release();
    IBaseMgrService* kept = get();
    ExpectPointer("GetBaseMgrService after AddRef and Release", kept);
    Expect("GetLanguage of the object kept by AddRef (reset: Chinese)", kept->GetSettings()->GetLanguage(), 0);
    kept->Release();

    service->Release();
    // The last reference is gone: a new object with the initial settings.
    service = get();
    ExpectPointer("GetBaseMgrService after the last Release", service);
    ExpectPointer("GetSettings of the new object", service->GetSettings());
    Expect("GetLanguage of the new object", service->GetSettings()->GetLanguage(), 1);
    service->Release();

    Expect("FreeLibrary", FreeLibrary(library) != 0, 1);
    Write("msvc-host: typical run passed\n");
    return 0;
}

}  // namespace

extern "C" void WINAPI HostMain() {
    Arguments arguments;
    SplitCommandLine(arguments);
    if (arguments.count != 3) {
        Write("usage: msvc-host.exe PATH\\BaseMgrService.dll SETTINGS-FILE\n");
        ExitProcess(2);
    }
    ExitProcess(static_cast<unsigned>(Run(arguments.words[1], arguments.words[2])));
}
