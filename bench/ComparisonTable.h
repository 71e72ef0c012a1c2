// SPDX-License-Identifier: MIT
// The suite's report. Each row sets one of our operations beside a peer or a
// limit measured in the same run, and gives their ratio: on a shared, noisy
// machine only the ratio means much, the absolute figures are context.
#ifndef BENCH_COMPARISONTABLE_H
#define BENCH_COMPARISONTABLE_H

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

// One figure of one benchmark: a user counter when counter is set, otherwise
// the benchmark's time per iteration (CPU time, or wall time for benchmarks
// that use real or manual time) divided by its "batch" counter, if it has one.
struct Measure {
    std::string benchmark;
    std::string counter;
};

enum class Unit { kNanoseconds, kPerSecond, kBytes };

struct ComparisonRow {
    std::string group;
    std::string operation;
    Measure ours;
    std::string referenceLabel;
    Measure reference;
    Unit unit = Unit::kNanoseconds;
    // Met when ours / reference is at most this; 0 for a row without target.
    double targetRatio = 0;
};

// Figures of one of our operations, or of its reference, at growing counts.
// Series of one panel are plotted together.
struct GrowthSeries {
    std::string panel;
    std::string label;
    std::map<long long, Measure> byCount;
};

// Per-iteration divisor counter (see Measure).
extern const char kBatchCounter[];

// NaN for no values.
double Median(std::vector<double> values);

class ComparisonTable {
public:
    static ComparisonTable& Instance();

    void AddRow(ComparisonRow row) { rows_.push_back(std::move(row)); }
    void AddGrowth(GrowthSeries series) { growth_.push_back(std::move(series)); }

    // The figure of a finished run, as Measure describes it.
    void Record(const benchmark::BenchmarkReporter::Run& run);

    // The table in Markdown, then the growth of each series from its
    // smallest count.
    void Print(std::FILE* out) const;
    // For gnuplot: prefix-<panel>.tsv for each panel, one line per count and
    // one column per series.
    bool WriteGrowthData(const std::string& prefix) const;

private:
    // Every run of a measure, in the order of the rounds; null when the
    // benchmark did not run (filtered out, or failed).
    const std::vector<double>* Runs(const Measure& measure) const;
    // The median of its runs; NaN when it did not run.
    double Value(const Measure& measure) const;
    // Ours, the reference and their ratio. When both ran in the same rounds
    // (each round's pair met the same load): the round whose ratio is the
    // median of the rounds' ratios. Otherwise the medians of their runs.
    struct Comparison {
        double ours;
        double reference;
        double ratio;
    };
    Comparison Compare(const Measure& ours, const Measure& reference) const;

    std::vector<ComparisonRow> rows_;
    std::vector<GrowthSeries> growth_;
    // Every run of a benchmark (one per round), by name without its round.
    std::map<std::string, std::vector<double>> times_;  // ns per iteration
    std::map<std::string, std::map<std::string, std::vector<double>>> counters_;
};

// Runs the two sides of a row's pair, first first on even iterations and
// second first on odd ones: on a shared disk or cache the side that runs
// first pays for what is pending, so neither side may always be first.
template <typename First, typename Second>
void InAlternatingOrder(long long iteration, First&& first, Second&& second) {
    if (iteration % 2 == 0) {
        first();
        second();
    } else {
        second();
        first();
    }
}

// Benchmarks of nanoseconds that the table compares, registered in rounds:
// one run of 0.1 s of each per round, so that a change in the machine's load
// meets them alike. The median of a benchmark's rounds stands in the table.
using BenchmarkBody = std::function<void(benchmark::State&)>;
void RegisterInRounds(const std::vector<std::pair<std::string, BenchmarkBody>>& benchmarks,
                      const std::function<void(benchmark::internal::Benchmark*)>& configure = nullptr);

// The console output of Google Benchmark, with every run also recorded in the
// table.
class ComparisonReporter : public benchmark::ConsoleReporter {
public:
    ComparisonReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override;
};

#endif
