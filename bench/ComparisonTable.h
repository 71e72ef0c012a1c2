// The suite's report. Each row sets one of our operations beside a peer or a
// limit measured in the same run, and gives their ratio: on a shared, noisy
// machine only the ratio means much, the absolute figures are context.
#ifndef BENCH_COMPARISONTABLE_H
#define BENCH_COMPARISONTABLE_H

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

// One figure of one benchmark: a user counter when counter is set, otherwise
// the benchmark's time per iteration (CPU time, or wall time for benchmarks
// that use real or manual time) divided by its "batch" counter, if it has one.
struct Measure {
    std::string benchmark;
    std::string counter;
};

enum class Unit { kNanoseconds, kPerSecond };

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
    // NaN when the benchmark did not run (filtered out, or failed).
    double Value(const Measure& measure) const;

    std::vector<ComparisonRow> rows_;
    std::vector<GrowthSeries> growth_;
    std::map<std::string, double> times_;                          // ns per iteration, by benchmark
    std::map<std::string, std::map<std::string, double>> counters_;  // by benchmark, then counter
};

// A benchmark of nanoseconds: three runs of 0.2 s, of which the median stands
// in the table.
benchmark::internal::Benchmark* RepeatedShort(benchmark::internal::Benchmark* benchmark);

// The console output of Google Benchmark, with every run also recorded in the
// table.
class ComparisonReporter : public benchmark::ConsoleReporter {
public:
    ComparisonReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override;
};

#endif
