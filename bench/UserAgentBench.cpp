// SPDX-License-Identifier: MIT
// A StartUA + StopUA cycle when the first 100 candidates of the SIP port search
// are taken, against the same cycle when the first candidate is free; the
// search alone against the cycle it is part of; and the cycle against its
// bare work (the same sockets bound, two threads started and joined), also
// when the stop meets both threads inside their loops. Each iteration times
// all five in turn, so they meet the same state of the machine, each side of
// a pair first in every other iteration; the figures are medians.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchSuites.h"
#include "ComparisonTable.h"
#include "IBaseMgrService.h"
#include "IBaseMgrSettings.h"
#include "PortFinder.h"
#include "UserAgentPorts.h"  // the searches as StartUA makes them
#include "os/BoundSocket.h"

extern "C" IBaseMgrService* GetBaseMgrService();

namespace {

constexpr int kTakenPorts = 100;
// Between start and stop in the settled cycle; not counted.
constexpr std::chrono::milliseconds kSettlePause{5};
// Ports the suite uses from a block's first port: the taken ones, the free
// candidate after them, and the free base of the reference cycle.
constexpr int kBlockSize = 2 * kTakenPorts + 10;
constexpr int kFreeBaseOffset = kTakenPorts + 10;

bool BlockIsFree(int first) {
    for (int port = first; port < first + kBlockSize; ++port) {
        os::BoundSocket udp;
        os::BoundSocket tcp;
        if (!udp.Bind(os::Transport::kUdp, port) || !tcp.Bind(os::Transport::kTcp, port)) return false;
    }
    return true;
}

// The first block of free ports from 40000 up, in steps of 1000; 0 when none.
int FreeBlock() {
    for (int first = 40000; first + kBlockSize <= 65000; first += 1000)
        if (BlockIsFree(first)) return first;
    return 0;
}

double NanosecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

// What a cycle must do at the least, done bare: the SIP port's probes (UDP,
// then TCP) and its bind, the two media pair probes, and a thread each for
// the stack and the pump, started and joined. Its wall time.
double BareCycle(int sipPort, int firstMediaPort, int secondMediaPort) {
    const auto start = std::chrono::steady_clock::now();
    {
        os::BoundSocket udpProbe;
        udpProbe.Bind(os::Transport::kUdp, sipPort);
        udpProbe.Close();
        os::BoundSocket tcpProbe;
        tcpProbe.Bind(os::Transport::kTcp, sipPort);
        tcpProbe.Close();
        os::BoundSocket sip;
        sip.Bind(os::Transport::kUdp, sipPort);
        for (const int mediaPort : {firstMediaPort, secondMediaPort}) {
            os::BoundSocket rtp;
            os::BoundSocket rtcp;
            rtp.Bind(os::Transport::kUdp, mediaPort);
            rtcp.Bind(os::Transport::kUdp, mediaPort + 1);
        }
        std::thread stack([] {});
        std::thread pump([] {});
        stack.join();
        pump.join();
    }
    return NanosecondsSince(start);
}

void StartStopCycle(benchmark::State& state) {
    const int first = FreeBlock();
    if (first == 0) {
        state.SkipWithError("no block of free ports from 40000 up");
        return;
    }
    // Taken by UDP sockets held here: each candidate fails at its first probe.
    std::vector<std::unique_ptr<os::BoundSocket>> taken;
    for (int port = first; port < first + kTakenPorts; ++port) {
        taken.push_back(std::make_unique<os::BoundSocket>());
        if (!taken.back()->Bind(os::Transport::kUdp, port)) {
            state.SkipWithError("a port of the block was taken meanwhile");
            return;
        }
    }

    IBaseMgrService* service = GetBaseMgrService();
    IBaseMgrSettings* settings = service->GetSettings();
    // One cycle from the SIP base port given; its wall time, or -1 when StartUA failed.
    const auto cycle = [&](int sipBase) {
        settings->SetSIPLocalPort(sipBase);
        const auto start = std::chrono::steady_clock::now();
        const int started = service->StartUA();
        service->StopUA();
        return started == 0 ? NanosecondsSince(start) : -1.0;
    };
    // The same from a free base, with a pause between start and stop that is
    // not counted, so that the stop meets both threads inside their loops
    // (right after the start they may not have begun, and the stop then has
    // nothing to wait for).
    const auto settledCycle = [&](int sipBase) {
        settings->SetSIPLocalPort(sipBase);
        const auto start = std::chrono::steady_clock::now();
        const int started = service->StartUA();
        const double starting = NanosecondsSince(start);
        std::this_thread::sleep_for(kSettlePause);
        const auto stop = std::chrono::steady_clock::now();
        service->StopUA();
        return started == 0 ? starting + NanosecondsSince(stop) : -1.0;
    };

    // The media pairs as StartUA finds them, for the bare cycle.
    int firstMediaPort = 0;
    int secondMediaPort = 0;
    if (findUsablePortPair(kFirstMediaBasePort, kMediaPortSearchCount, firstMediaPort) == kPairNotFound ||
        findUsablePortPair(kSecondMediaBasePort, kMediaPortSearchCount, secondMediaPort) == kPairNotFound) {
        service->Release();
        state.SkipWithError("no free media pair from 10500 or 10511");
        return;
    }

    std::vector<double> searchNs;
    std::vector<double> takenNs;
    std::vector<double> freeNs;
    std::vector<double> bareNs;
    std::vector<double> settledNs;
    // The pairs of the table (taken against free, settled against bare) run
    // in alternating order: each side is first in every other iteration.
    long long iteration = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int port = 0;
        const int found = findUsablePort(first, kSipPortSearchCount, port);
        const double search = NanosecondsSince(start);
        if (found != 0 || port != first + kTakenPorts) {
            state.SkipWithError("the search did not find the first free port after the taken ones");
            break;
        }
        double withTaken = 0;
        double withFree = 0;
        InAlternatingOrder(
            iteration, [&] { withTaken = cycle(first); }, [&] { withFree = cycle(first + kFreeBaseOffset); });
        if (withTaken < 0 || withFree < 0) {
            state.SkipWithError("StartUA failed (the media ports from 10500 may be taken)");
            break;
        }
        double settled = 0;
        double bare = 0;
        InAlternatingOrder(
            iteration++, [&] { settled = settledCycle(first + kFreeBaseOffset); },
            [&] { bare = BareCycle(first + kFreeBaseOffset, firstMediaPort, secondMediaPort); });
        if (settled < 0) {
            state.SkipWithError("StartUA failed (the media ports from 10500 may be taken)");
            break;
        }
        searchNs.push_back(search);
        takenNs.push_back(withTaken);
        freeNs.push_back(withFree);
        bareNs.push_back(bare);
        settledNs.push_back(settled);
        state.SetIterationTime((search + withTaken + withFree + bare + settled) / 1e9);
    }
    service->Release();
    if (searchNs.empty()) return;
    state.counters["search_ns"] = Median(searchNs);
    state.counters["cycle_taken_ns"] = Median(takenNs);
    state.counters["cycle_free_ns"] = Median(freeNs);
    state.counters["bare_ns"] = Median(bareNs);
    state.counters["cycle_settled_ns"] = Median(settledNs);
}

}  // namespace

void RegisterUserAgentBenchmarks() {
    const char kName[] = "useragent.start_stop";
    benchmark::RegisterBenchmark(kName, &StartStopCycle)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
    const char kGroup[] = "User agent start and stop";
    ComparisonTable& table = ComparisonTable::Instance();
    table.AddRow({kGroup,
                  "StartUA+StopUA, first 100 SIP port candidates taken",
                  {kName, "cycle_taken_ns"},
                  "StartUA+StopUA, first candidate free",
                  {kName, "cycle_free_ns"},
                  Unit::kNanoseconds,
                  0});
    table.AddRow({kGroup,
                  "SIP port search past 100 taken candidates (findUsablePort)",
                  {kName, "search_ns"},
                  "the StartUA+StopUA cycle it is part of",
                  {kName, "cycle_taken_ns"},
                  Unit::kNanoseconds,
                  0});
    table.AddRow({kGroup,
                  "StartUA+StopUA, first candidate free",
                  {kName, "cycle_free_ns"},
                  "bare: the same sockets bound, two threads started and joined",
                  {kName, "bare_ns"},
                  Unit::kNanoseconds,
                  2.0});
    table.AddRow({kGroup,
                  "StartUA+StopUA, threads in their loops when stopped",
                  {kName, "cycle_settled_ns"},
                  "bare: the same sockets bound, two threads started and joined",
                  {kName, "bare_ns"},
                  Unit::kNanoseconds,
                  2.0});
}
