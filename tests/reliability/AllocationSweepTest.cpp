// SPDX-License-Identifier: MIT
// Out of memory at every allocation of every operation in turn: allocation 0
// of the operation fails, then allocation 1, and so on until the operation
// runs without reaching the failing one. Each step loads the component afresh
// and unloads it afterwards, so no step inherits another's half-built state.
//
// Each failed step must report as the component promises (a null result, -1,
// the trace line), leave the component usable for the next call, and leak
// nothing (the leak checker of the AddressSanitizer build runs at exit).
//
// Linux only: the replaced operator new reaches the shared libraries (the
// component and its siblings) on ELF systems only.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <type_traits>

#include "AllocationFailure.h"
#include "FileBytes.h"
#include "IBaseMgrSettings.h"
#include "ITimerCallback.h"
#include "ITimerService.h"
#include "IniDocument.h"
#include "LoadedComponent.h"
#include "ProcessCounts.h"
#include "ReportCounter.h"
#include "SipStack.h"
#include "TemporaryFolder.h"
#include "TraceRecorder.h"
#include "os/BoundSocket.h"

namespace {

using std::chrono::milliseconds;
using testing_support::AllocationFailureGuard;
using testing_support::FailedAllocations;

constexpr std::size_t kMostAllocations = 10000;

// Runs step(n) for n = 0, 1, 2, ...; step arms the n-th allocation to fail
// and reports whether any allocation failed. The first step in which none
// failed ran the operation whole: the sweep ends there. Returns how many
// allocations were failed.
std::size_t Sweep(const char* operation, const std::function<bool(std::size_t)>& step) {
    std::size_t n = 0;
    for (; n < kMostAllocations; ++n) {
        SCOPED_TRACE(testing::Message() << operation << ", allocation " << n);
        if (!step(n)) break;
        if (testing::Test::HasFatalFailure()) break;
    }
    EXPECT_LT(n, kMostAllocations) << operation << " never ran without a failure";
    std::printf("allocation sweep: %s failed at each of its %zu allocations\n", operation, n);
    return n;
}

std::string Value(const IniDocument& document, const char* key) {
    std::string value;
    return document.Find("BaseMgrSetting", key, value) ? value : std::string("(missing)");
}

// What one step's operation returned, and how many allocations failed in it.
template <typename Result>
struct Attempt {
    Result result;
    std::size_t failed;
};

// Runs operation with the n-th allocation from now armed to fail.
template <typename Operation>
Attempt<std::invoke_result_t<Operation>> FailingAllocation(std::size_t n, const Operation& operation) {
    AllocationFailureGuard fail(n);
    auto result = operation();
    return {result, FailedAllocations()};
}

// The component loaded afresh for one step, its service object and settings
// (null when either could not be had: the step fails).
struct FreshComponent {
    LoadedComponent component;
    IBaseMgrService* service = component.Get();
    IBaseMgrSettings* settings = service != nullptr ? service->GetSettings() : nullptr;
};

// Sweep with the component loaded afresh for each step, its service object
// and settings at hand; a step without them fails and ends the sweep.
std::size_t SweepFresh(const char* operation, const std::function<bool(std::size_t, FreshComponent&)>& step) {
    return Sweep(operation, [&](std::size_t n) {
        FreshComponent fresh;
        if (fresh.settings == nullptr) {
            ADD_FAILURE() << "no settings";
            return false;
        }
        return step(n, fresh);
    });
}

class AllocationSweep : public ::testing::Test {
protected:
    TemporaryFolder folder_{"basemgr-sweep"};
    const std::string path_ = folder_.File("basemgr.ini");
};

TEST_F(AllocationSweep, GetBaseMgrService) {
    int uninitialised = 0;
    Sweep("GetBaseMgrService", [&](std::size_t n) {
        LoadedComponent component;
        EXPECT_TRUE(component.Loaded());
        TraceRecorder traces;
        const auto attempt = FailingAllocation(n, [&] { return component.Get(); });
        IBaseMgrService* service = attempt.result;
        if (attempt.failed == 0) {
            EXPECT_NE(service, nullptr);
            if (service != nullptr) {
                EXPECT_NE(service->GetSettings(), nullptr);
                service->Release();
            }
            return false;
        }
        if (service == nullptr) {
            EXPECT_EQ(traces.Count("BaseMgrService", "Not enough memory!"), 1);
            // Nothing was kept: the next call makes the object from scratch.
            service = component.Get();
            EXPECT_NE(service, nullptr);
            if (service != nullptr) {
                EXPECT_NE(service->GetSettings(), nullptr);
                service->Release();
            }
        } else if (service->GetSettings() == nullptr) {
            // Handed out uninitialised; the unload below destroys it.
            ++uninitialised;
            EXPECT_EQ(traces.Count("BaseMgr", "Not enough memory!"), 1);
            EXPECT_EQ(component.Get(), service);
        } else {
            // The failure was absorbed further down (the error-text object is
            // made on demand later); the object must be whole.
            EXPECT_EQ(service->GetSettings()->GetLanguage(), 1);
            service->Release();
        }
        return true;
    });
    EXPECT_GE(uninitialised, 1);
}

// The same sweep, each step in a process of its own in which nothing of the
// component or its siblings was made before: the first creation of every
// process-wide object the export reaches (the trace object, the error-text
// and settings objects) is among the allocations failed. A failure must come
// back as a result, with the component mutex free for the next caller.
enum FreshStepExit { kFreshStepFailedAndHandled = 0, kFreshStepRanWhole = 3 };

[[noreturn]] void FreshProcessStep(std::size_t n) {
    // Reachable to the end, so the leak checker at exit sees no leak of ours.
    static LoadedComponent* const component = new LoadedComponent();
    if (!component->Loaded()) std::_Exit(10);
    IBaseMgrService* service = nullptr;
    std::size_t failed = 0;
    {
        AllocationFailureGuard fail(n);
        service = component->Get();
        failed = FailedAllocations();
    }
    // The next caller, on another thread, must not find the mutex held.
    static std::atomic<IBaseMgrService*> next{nullptr};
    static std::atomic<bool> answered{false};
    std::thread([] {
        next = component->Get();
        answered = true;
    }).detach();
    for (int waited = 0; !answered.load(); ++waited) {
        if (waited > 5000) std::_Exit(12);
        std::this_thread::sleep_for(milliseconds(1));
    }
    if (next.load() == nullptr) std::exit(13);
    if (service != nullptr && next.load() != service) std::exit(14);
    if (service == nullptr && next.load()->GetSettings() == nullptr) std::exit(15);
    std::exit(failed == 0 ? kFreshStepRanWhole : kFreshStepFailedAndHandled);
}

TEST(AllocationSweepFreshProcess, GetBaseMgrService) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::size_t n = 0;
    // Set by the parent only: a child runs the loop up to its own step with
    // the first value.
    int lastExit = kFreshStepFailedAndHandled;
    for (; n < 100 && lastExit != kFreshStepRanWhole; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n);
        EXPECT_EXIT(
            FreshProcessStep(n),
            [&](int status) {
                lastExit = ::testing::ExitedWithCode(kFreshStepRanWhole)(status)           ? kFreshStepRanWhole
                           : ::testing::ExitedWithCode(kFreshStepFailedAndHandled)(status) ? kFreshStepFailedAndHandled
                                                                                           : -1;
                return lastExit != -1;
            },
            "");
        if (lastExit == -1) break;
    }
    EXPECT_EQ(lastExit, kFreshStepRanWhole);
    std::printf("allocation sweep: GetBaseMgrService in a fresh process failed at each of its %zu allocations\n",
                n - 1);
    EXPECT_GE(n - 1, 2u) << "fewer allocations than in a process that made its objects before";
}

TEST_F(AllocationSweep, GetTimerService) {
    int handedOutWithoutThread = 0;
    Sweep("GetTimerService", [&](std::size_t n) {
        LoadedComponent component;
        IBaseMgrService* service = component.Get();
        if (service == nullptr) {
            ADD_FAILURE() << "no service";
            return false;
        }
        const auto [handedOut, failed] = FailingAllocation(n, [&] { return service->GetTimerService(); });
        ITimerService* timers = handedOut;
        ReportCounter counter;
        if (timers != nullptr) {
            EXPECT_EQ(timers->AddTimer(0, 100), 1) << "the table works";
            EXPECT_EQ(timers->StartTimer(1), 0);
            EXPECT_EQ(timers->SetCallback(&counter), 0);
        }
        if (failed == 0) {
            EXPECT_NE(timers, nullptr);
            EXPECT_TRUE(Reported(counter, milliseconds(3000)));
        } else if (timers == nullptr) {
            // Null and nothing kept: the next call makes a working service.
            timers = service->GetTimerService();
            EXPECT_NE(timers, nullptr);
            if (timers != nullptr) {
                EXPECT_EQ(timers->AddTimer(0, 100), 1);
                EXPECT_EQ(timers->StartTimer(1), 0);
                EXPECT_EQ(timers->SetCallback(&counter), 0);
                EXPECT_TRUE(Reported(counter, milliseconds(3000)));
            }
        } else if (!Reported(counter, milliseconds(400))) {
            // Handed out although its thread did not start: never reports.
            ++handedOutWithoutThread;
        }
        EXPECT_EQ(service->ReleaseTimerService(), 0);
        service->Release();
        return failed != 0;
    });
    EXPECT_GE(handedOutWithoutThread, 1);
}

TEST_F(AllocationSweep, AddTimer) {
    Sweep("AddTimer", [&](std::size_t n) {
        LoadedComponent component;
        IBaseMgrService* service = component.Get();
        ITimerService* timers = service != nullptr ? service->GetTimerService() : nullptr;
        if (timers == nullptr) {
            ADD_FAILURE() << "no timer service";
            return false;
        }
        EXPECT_EQ(timers->AddTimer(0, 100), 1);
        EXPECT_EQ(timers->AddTimer(0, 100), 2);
        const auto [id, failed] = FailingAllocation(n, [&] { return timers->AddTimer(0, 100); });
        if (failed == 0) {
            EXPECT_EQ(id, 3);
        } else {
            EXPECT_EQ(id, -1);
            EXPECT_EQ(timers->StartTimer(3), -1) << "a half-made timer was left";
            EXPECT_EQ(timers->AddTimer(0, 100), 3) << "the id was spent";
        }
        EXPECT_EQ(timers->RemoveTimer(1), 0);
        EXPECT_EQ(timers->RemoveTimer(3), 0);
        EXPECT_EQ(service->ReleaseTimerService(), 0);
        service->Release();
        return failed != 0;
    });
}

// Old file: every key differs from what the save writes, and an unrelated
// section must survive. After a failed save each key holds its old or its new
// value (never a torn line), and a save that reports success stored all five.
TEST_F(AllocationSweep, SaveSettings) {
    const std::string old =
        "[Other]\r\nkeep=me\r\n[BaseMgrSetting]\r\nLanguage=chinese\r\nSIPLocalPort=5999\r\n"
        "RTPLocalPortBase=12000\r\nEnableEncrypt=1\r\nEnableIPv6=0\r\n";
    const char* const keys[] = {"Language", "SIPLocalPort", "RTPLocalPortBase", "EnableEncrypt", "EnableIPv6"};
    const char* const oldValues[] = {"chinese", "5999", "12000", "1", "0"};
    const char* const newValues[] = {"english", "6111", "14000", "0", "3"};
    SweepFresh("SaveSettings", [&](std::size_t n, FreshComponent& fresh) {
        WriteBytes(path_, old);
        IBaseMgrService* const service = fresh.service;
        IBaseMgrSettings* const settings = fresh.settings;
        settings->SetSIPLocalPort(6111);
        settings->SetRTPLocalPortBase(14000);
        settings->SetEnableIPv6(3);
        TraceRecorder traces;
        const auto [result, failed] = FailingAllocation(n, [&] { return settings->SaveSettings(path_.c_str()); });
        const IniDocument document(ReadBytes(path_));
        std::string kept;
        EXPECT_TRUE(document.Find("Other", "keep", kept) && kept == "me");
        bool allNew = true;
        for (int k = 0; k < 5; ++k) {
            const std::string value = Value(document, keys[k]);
            EXPECT_TRUE(value == oldValues[k] || value == newValues[k]) << keys[k] << " = " << value;
            allNew = allNew && value == newValues[k];
        }
        if (failed == 0) {
            EXPECT_EQ(result, 0);
        }
        if (result == 0) {
            EXPECT_TRUE(allNew) << "success reported for a save that lost a value";
        }
        if (result == -1 && traces.Lines().size() == 1u) {
            const std::string message = traces.Lines()[0].message;
            const bool outOfMemory = message.find("out of memory") != std::string::npos;
            EXPECT_TRUE(outOfMemory || traces.Count("SettingFileService",
                                                    "Can not get settings inferface: make sure "
                                                    "SettingFileService.dll is exist!") == 1)
                << message;
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()), {}), 1) << "a temporary was left";
        service->Release();
        return failed != 0;
    });
}

// Each setting ends as it was or as the file says; IPv6 may also fall to 0
// (a value that cannot be read switches it off).
TEST_F(AllocationSweep, LoadSettings) {
    WriteBytes(path_,
               "[BaseMgrSetting]\nLanguage=chinese\nSIPLocalPort=6222\nRTPLocalPortBase=15000\n"
               "EnableEncrypt=1\nEnableIPv6=4\n");
    SweepFresh("LoadSettings", [&](std::size_t n, FreshComponent& fresh) {
        IBaseMgrService* const service = fresh.service;
        IBaseMgrSettings* const settings = fresh.settings;
        settings->SetEnableIPv6(9);
        TraceRecorder traces;
        const auto [result, failed] = FailingAllocation(n, [&] { return settings->LoadSettings(path_.c_str()); });
        const int language = settings->GetLanguage();
        const int sip = settings->GetSIPLocalPort();
        const int rtp = settings->GetRTPLocalPortBase();
        const int ipv6 = settings->GetEnableIPv6();
        EXPECT_TRUE(language == 1 || language == 0) << language;
        EXPECT_TRUE(sip == 5060 || sip == 6222) << sip;
        EXPECT_TRUE(rtp == 10500 || rtp == 15000) << rtp;
        EXPECT_TRUE(ipv6 == 9 || ipv6 == 4 || ipv6 == 0) << ipv6;
        EXPECT_EQ(settings->GetEnableEncrypt(), 0);
        if (failed == 0) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(language, 0);
            EXPECT_EQ(sip, 6222);
            EXPECT_EQ(rtp, 15000);
            EXPECT_EQ(ipv6, 4);
        }
        EXPECT_TRUE(result == 0 || result == -1);
        if (result == -1) {
            // A load that fails applies nothing, the IPv6 switch included.
            EXPECT_EQ(language, 1);
            EXPECT_EQ(sip, 5060);
            EXPECT_EQ(rtp, 10500);
            EXPECT_EQ(ipv6, 9);
        }
        if (result == -1 && traces.Lines().size() == 1u) {
            const std::string message = traces.Lines()[0].message;
            const bool outOfMemory = message.find("out of memory") != std::string::npos;
            EXPECT_TRUE(outOfMemory || traces.Count("SettingFileService",
                                                    "Can not get settings inferface: make sure "
                                                    "SettingFileService.dll is exist!") == 1)
                << message;
        }
        service->Release();
        return failed != 0;
    });
}

// Always -1 (encryption is refused) with one trace line, unless the failing
// allocation was the trace line's own; the first three defaults are applied.
TEST_F(AllocationSweep, ResetSettings) {
    SweepFresh("ResetSettings", [&](std::size_t n, FreshComponent& fresh) {
        IBaseMgrService* const service = fresh.service;
        IBaseMgrSettings* const settings = fresh.settings;
        settings->SetSIPLocalPort(7000);
        settings->SetRTPLocalPortBase(17000);
        TraceRecorder traces;
        const auto [result, failed] = FailingAllocation(n, [&] { return settings->ResetSettings(); });
        EXPECT_EQ(result, -1);
        EXPECT_EQ(settings->GetLanguage(), 0);
        EXPECT_EQ(settings->GetSIPLocalPort(), 5060);
        EXPECT_EQ(settings->GetRTPLocalPortBase(), 10500);
        const int lines = traces.Count("BaseMgrSettingsImpl", "Can not ResetSettings!");
        if (failed == 0) {
            EXPECT_EQ(lines, 1);
        } else {
            EXPECT_LE(lines, 1);
        }
        service->Release();
        return failed != 0;
    });
}

// A failed start writes its step's trace line (or none, for the steps that
// have none), leaves the stack uninitialised, no thread or socket behind, and
// the next start succeeds. A start that absorbed the failure stops cleanly.
TEST_F(AllocationSweep, StartUA) {
    int basePort = -1;
    {
        os::BoundSocket probe;
        ASSERT_TRUE(probe.Bind(os::Transport::kUdp, 0));
        basePort = probe.LocalPort();
    }
    StartAndJoinAThread();
    const int threads = Threads();
    const int descriptors = OpenFileDescriptors();
    int failedStarts = 0;
    SweepFresh("StartUA", [&](std::size_t n, FreshComponent& fresh) {
        IBaseMgrService* const service = fresh.service;
        IBaseMgrSettings* const settings = fresh.settings;
        settings->SetSIPLocalPort(basePort);
        TraceRecorder traces;
        const auto [result, failed] = FailingAllocation(n, [&] { return service->StartUA(); });
        if (failed == 0) {
            EXPECT_EQ(result, 0);
        }
        if (result == -1) {
            ++failedStarts;
            EXPECT_EQ(sipx_get_sip_port(), -1) << "the stack stayed initialised";
            EXPECT_LE(traces.Lines().size(), 1u);
            for (const TraceRecord& line : traces.Lines()) {
                EXPECT_TRUE(line.module == "Entry" || line.module == "MsgPumpService" || line.module == "UA")
                    << line.module << ": " << line.message;
            }
            EXPECT_TRUE(CountsSettleAt(descriptors, threads, milliseconds(2000))) << "left behind by a failed start";
            EXPECT_EQ(service->StopUA(), 1);
            EXPECT_EQ(service->StartUA(), 0) << "the start after a failed one";
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_GT(sipx_get_sip_port(), 0);
        }
        EXPECT_EQ(service->StopUA(), 0);
        EXPECT_EQ(sipx_get_sip_port(), -1);
        service->Release();
        fresh.component.Unload();
        EXPECT_TRUE(CountsSettleAt(descriptors, threads, milliseconds(2000))) << "left behind by a stop";
        return failed != 0;
    });
    EXPECT_GE(failedStarts, 1);
}

// The last Release destroys the object; ReleaseTimerService stops the thread.
// Neither may need memory to give things back.
TEST_F(AllocationSweep, ReleaseAndReleaseTimerServiceNeedNoMemory) {
    LoadedComponent component;
    IBaseMgrService* service = component.Get();
    ASSERT_NE(service, nullptr);
    ASSERT_NE(service->GetTimerService(), nullptr);
    {
        AllocationFailureGuard failAll(0, true);
        EXPECT_EQ(service->ReleaseTimerService(), 0);
        service->Release();
        EXPECT_EQ(FailedAllocations(), 0u);
    }
    // Destroyed: a new object with fresh settings.
    IBaseMgrService* fresh = component.Get();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetSettings()->GetSIPLocalPort(), 5060);
    fresh->Release();
}

}  // namespace
