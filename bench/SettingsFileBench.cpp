// SPDX-License-Identifier: MIT
// SaveSettings and LoadSettings against the limit: one atomic replace of a
// file of the same size (the OS layer's: write, flush to disk, rename, flush
// the folder) and one read of it. A save is one batch of the settings file:
// the writers' lock, one read, and one replace when anything changed; a load
// reads the file once.
//
// Wall time: the flushes wait for the disk. The files live in a folder of
// their own under the system's temporary folder (TMPDIR).
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "BenchSuites.h"
#include "ComparisonTable.h"
#include "IBaseMgrService.h"
#include "IBaseMgrSettings.h"
#include "ScratchFolder.h"
#include "ServiceSettings.h"
#include "os/WholeFile.h"

extern "C" IBaseMgrService* GetBaseMgrService();

namespace {

namespace fs = std::filesystem;

ScratchFolder& Scratch() {
    static ScratchFolder folder("basemgr-bench-");
    return folder;
}

// A settings file as SaveSettings leaves it.
std::string SavedFile() {
    const std::string path = Scratch().File("saved.ini");
    std::error_code ignored;
    fs::remove(path, ignored);
    ServiceSettings settings;
    settings->SaveSettings(path.c_str());
    std::string bytes;
    os::ReadWholeFile(path, bytes);
    return bytes;
}

// Each iteration times our operation and the reference right beside it, so
// both meet the same state of a shared disk, each first in every other
// iteration; the figures are their medians.
template <typename Prepare, typename Ours, typename Reference>
void Paired(benchmark::State& state, Prepare prepare, Ours ours, Reference reference) {
    using Clock = std::chrono::steady_clock;
    const auto timed = [](auto& operation) {
        const Clock::time_point start = Clock::now();
        operation();
        return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    };
    std::vector<double> oursNs;
    std::vector<double> referenceNs;
    long long iteration = 0;
    for (auto _ : state) {
        prepare();
        double oursTook = 0;
        double referenceTook = 0;
        InAlternatingOrder(
            iteration++, [&] { oursTook = timed(ours); }, [&] { referenceTook = timed(reference); });
        oursNs.push_back(oursTook);
        referenceNs.push_back(referenceTook);
        state.SetIterationTime((oursTook + referenceTook) / 1e9);
    }
    state.counters["ours_ns"] = Median(oursNs);
    state.counters["reference_ns"] = Median(referenceNs);
}

void Nothing() {}

// The reference file, with the bytes that SaveSettings leaves.
struct Reference {
    std::string path = Scratch().File("reference.ini");
    std::string bytes = SavedFile();
    Reference() { os::ReplaceWholeFile(path, bytes); }
    void Replace() const { benchmark::DoNotOptimize(os::ReplaceWholeFile(path, bytes)); }
    void Read() const {
        std::string read;
        benchmark::DoNotOptimize(os::ReadWholeFile(path, read));
    }
};

void SaveToNewFile(benchmark::State& state) {
    const Reference reference;
    const std::string path = Scratch().File("new.ini");
    ServiceSettings settings;
    Paired(
        state,
        [&] {
            std::error_code ignored;
            fs::remove(path, ignored);
        },
        [&] { benchmark::DoNotOptimize(settings->SaveSettings(path.c_str())); }, [&] { reference.Replace(); });
}

void SaveOneChanged(benchmark::State& state) {
    const Reference reference;
    const std::string path = Scratch().File("changed.ini");
    ServiceSettings settings;
    settings->SaveSettings(path.c_str());
    int port = 5060;
    Paired(
        state, [&] { settings->SetSIPLocalPort(port ^= 1); },
        [&] { benchmark::DoNotOptimize(settings->SaveSettings(path.c_str())); }, [&] { reference.Replace(); });
}

void SaveUnchanged(benchmark::State& state) {
    const Reference reference;
    const std::string path = Scratch().File("unchanged.ini");
    ServiceSettings settings;
    settings->SaveSettings(path.c_str());
    Paired(
        state, &Nothing, [&] { benchmark::DoNotOptimize(settings->SaveSettings(path.c_str())); },
        [&] { reference.Read(); });
}

void Load(benchmark::State& state) {
    const Reference reference;
    const std::string path = Scratch().File("load.ini");
    ServiceSettings settings;
    settings->SaveSettings(path.c_str());
    Paired(
        state, &Nothing, [&] { benchmark::DoNotOptimize(settings->LoadSettings(path.c_str())); },
        [&] { reference.Read(); });
}

}  // namespace

void RegisterSettingsFileBenchmarks() {
    struct Case {
        const char* name;
        void (*body)(benchmark::State&);
        const char* operation;
        const char* reference;
        double targetRatio;
    };
    const char kOneReplace[] = "one atomic replace (write, fsync, rename, fsync folder)";
    const Case cases[] = {
        {"settingsfile.save_new", &SaveToNewFile, "SaveSettings, new file: 5 keys written", kOneReplace, 1.2},
        {"settingsfile.save_one_changed", &SaveOneChanged, "SaveSettings, 1 value changed", kOneReplace, 1.1},
        {"settingsfile.save_unchanged", &SaveUnchanged, "SaveSettings, nothing changed", "one read", 3},
        {"settingsfile.load", &Load, "LoadSettings", "one read", 2},
    };
    for (const Case& each : cases) {
        benchmark::RegisterBenchmark(each.name, each.body)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(0.5);
        ComparisonTable::Instance().AddRow({"Settings file, against one replace or one read of a file of the same size",
                                            each.operation,
                                            {each.name, "ours_ns"},
                                            each.reference,
                                            {each.name, "reference_ns"},
                                            Unit::kNanoseconds,
                                            each.targetRatio});
    }
}
