// SPDX-License-Identifier: MIT
// GetBaseMgrService + Release and AddRef + Release, against the limit: a bare
// recursive mutex locked and unlocked as often, and as deeply, as they lock
// the component mutex. One thread, and two threads on the same object.
#include <mutex>
#include <string>

#include "BenchSuites.h"
#include "ComparisonTable.h"
#include "IBaseMgrService.h"

extern "C" IBaseMgrService* GetBaseMgrService();

namespace {

// Each thread holds a reference of its own across its loop, so that no
// Release in the loops destroys the object.
void GetReleaseOurs(benchmark::State& state) {
    IBaseMgrService* held = GetBaseMgrService();
    for (auto _ : state) {
        IBaseMgrService* service = GetBaseMgrService();
        benchmark::DoNotOptimize(service);
        service->Release();
    }
    held->Release();
}

void AddRefReleaseOurs(benchmark::State& state) {
    IBaseMgrService* service = GetBaseMgrService();
    benchmark::DoNotOptimize(service);
    for (auto _ : state) {
        service->AddRef();
        service->Release();
    }
    service->Release();
}

std::recursive_mutex bareMutex;
int bareCount = 0;

// GetBaseMgrService locks twice (itself, then AddRef inside), Release once.
void GetReleaseBare(benchmark::State& state) {
    for (auto _ : state) {
        bareMutex.lock();
        bareMutex.lock();
        ++bareCount;
        bareMutex.unlock();
        bareMutex.unlock();
        bareMutex.lock();
        --bareCount;
        bareMutex.unlock();
    }
    benchmark::DoNotOptimize(bareCount);
}

void AddRefReleaseBare(benchmark::State& state) {
    for (auto _ : state) {
        bareMutex.lock();
        ++bareCount;
        bareMutex.unlock();
        bareMutex.lock();
        --bareCount;
        bareMutex.unlock();
    }
    benchmark::DoNotOptimize(bareCount);
}

using Body = void (*)(benchmark::State&);

void RegisterPair(const char* tag, const char* operation, Body ours, Body bare, const char* bareLabel) {
    for (int threads : {1, 2}) {
        const std::string suffix = threads == 1 ? ".1thread" : ".2threads";
        const std::string oursName = std::string("service.") + tag + ".ours" + suffix;
        const std::string bareName = std::string("service.") + tag + ".bare" + suffix;
        // Two threads: wall time per operation of both together; their CPU
        // time would count the waits of the lock as work.
        RegisterInRounds({{oursName, ours}, {bareName, bare}}, [threads](benchmark::internal::Benchmark* benchmark) {
            if (threads > 1) benchmark->Threads(threads)->UseRealTime();
        });
        ComparisonTable::Instance().AddRow({"Service object references, against a bare recursive mutex",
                                            std::string(operation) + (threads == 1 ? ", one thread" : ", two threads"),
                                            {oursName, ""},
                                            bareLabel,
                                            {bareName, ""},
                                            Unit::kNanoseconds,
                                            2.0});
    }
}

}  // namespace

void RegisterServiceReferenceBenchmarks() {
    RegisterPair("get_release", "GetBaseMgrService+Release", &GetReleaseOurs, &GetReleaseBare,
                 "std::recursive_mutex: lock, lock, unlock, unlock, lock, unlock");
    RegisterPair("addref_release", "AddRef+Release", &AddRefReleaseOurs, &AddRefReleaseBare,
                 "std::recursive_mutex: lock, unlock, lock, unlock");
}
