// SPDX-License-Identifier: MIT
// The suite: Google Benchmark's own output while it runs, then the table of
// ratios. Flags besides Google Benchmark's:
//   --table=PATH        also write the table there
//   --growth_data=PATH  write the timer rows' figures by count, for the plot
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "BenchSuites.h"
#include "ComparisonTable.h"

namespace {

// Takes --name=value out of argv; empty when absent.
std::string TakeFlag(int& argc, char** argv, const char* name) {
    const std::string prefix = std::string("--") + name + "=";
    std::string value;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) {
            value = argv[i] + prefix.size();
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return value;
}

// A thread that waits, doing nothing, for the whole run. A host process has
// threads (the timer thread among them), and glibc's locks skip their bus-locked
// instructions while a process has only one: without it, every lock in the
// suite would look cheaper than it is in use.
class ParkedThread {
public:
    ParkedThread()
        : thread_([this] {
              std::unique_lock<std::mutex> lock(mutex_);
              wake_.wait(lock, [this] { return done_; });
          }) {}
    ~ParkedThread() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    ParkedThread(const ParkedThread&) = delete;
    ParkedThread& operator=(const ParkedThread&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string tablePath = TakeFlag(argc, argv, "table");
    const std::string growthPath = TakeFlag(argc, argv, "growth_data");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    RegisterTimerOperationBenchmarks();
    RegisterTimerPassBenchmarks();
    RegisterTimerIdleBenchmarks();
    RegisterServiceReferenceBenchmarks();
    RegisterSettingsBenchmarks();
    RegisterSettingsFileBenchmarks();
    RegisterSettingsFileAtBoundBenchmarks();
    RegisterUserAgentBenchmarks();

    ComparisonReporter reporter;
    {
        ParkedThread parked;
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    benchmark::Shutdown();

    const ComparisonTable& table = ComparisonTable::Instance();
    table.Print(stdout);
    if (!tablePath.empty()) {
        std::FILE* out = std::fopen(tablePath.c_str(), "w");
        if (out == nullptr) {
            std::perror(tablePath.c_str());
            return 1;
        }
        table.Print(out);
        std::fclose(out);
    }
    if (!growthPath.empty() && !table.WriteGrowthData(growthPath)) {
        std::perror(growthPath.c_str());
        return 1;
    }
    return 0;
}
