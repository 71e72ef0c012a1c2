// SPDX-License-Identifier: MIT
#include "ComparisonTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

// Gathers the figures of finished benchmark runs and turns them into the report. RegisterInRounds
// registers a benchmark once per round under a marked name, ReportRuns hands finished runs to
// Record, and Record cuts the mark off, so the rounds of one benchmark line up in one vector in
// the order they ran. Rows and growth series refer to benchmarks by name, and Print and
// WriteGrowthData look the figures up when called, so they must come after the runs. A missing
// figure travels as NaN.
const char kBatchCounter[] = "batch";

namespace {

std::string FormatValue(double value, Unit unit) {
    char text[48];
    if (std::isnan(value)) return "n/a";
    if (unit == Unit::kPerSecond) {
        std::snprintf(text, sizeof text, "%.1f /s", value);
        return text;
    }
    if (unit == Unit::kBytes) {
        std::snprintf(text, sizeof text, "%.2f MiB", value / (1024.0 * 1024.0));
        return text;
    }
    struct Scale {
        double limit;
        double divisor;
        const char* suffix;
    };
    // The first limit above the magnitude picks the unit: 12345 is below 1e6, is divided by 1e3
    // and prints as 12.3 µs. Rounding comes after that choice, so 999.9 prints as 1000 ns.
    static const Scale scales[] = {{1e3, 1, "ns"}, {1e6, 1e3, "µs"}, {1e9, 1e6, "ms"}, {1e300, 1e9, "s"}};
    for (const Scale& scale : scales) {
        if (std::fabs(value) < scale.limit) {
            const double scaled = value / scale.divisor;
            std::snprintf(text, sizeof text,
                          scaled < 10    ? "%.2f %s"
                          : scaled < 100 ? "%.1f %s"
                                         : "%.0f %s",
                          scaled, scale.suffix);
            return text;
        }
    }
    return "?";
}

std::string FormatCount(long long count) {
    std::string digits = std::to_string(count);
    // Works from the right, so earlier commas don't shift later positions: 1234567 gets one at 4,
    // then one at 1, giving 1,234,567. The index is signed because it starts below zero for one or
    // two digits.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

std::string FormatRatio(double ratio) {
    if (std::isnan(ratio)) return "n/a";
    char text[32];
    // Smaller ratios keep more decimals: 0.05 gives 0.050, 1.234 gives 1.23, 12.34 gives 12.3.
    std::snprintf(text, sizeof text, ratio < 0.1 ? "%.3f" : ratio < 10 ? "%.2f" : "%.1f", ratio);
    return text;
}

// Marks a round in a benchmark's name: "name@2".
const char kRoundMark = '@';
// Odd, so that the median of a full set of rounds is a measured value, not a mean of two.
constexpr int kRounds = 5;

double NanosecondsPerIteration(const benchmark::BenchmarkReporter::Run& run) {
    const bool wall = !run.run_name.time_type.empty();  // "real_time" or "manual_time"
    const double perIteration = wall ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
    // The adjusted times are in the run's own unit, which this undoes: 2.0 in a run reported in
    // microseconds becomes 2.0 * 1e9 / 1e6 = 2000 ns.
    return perIteration * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
}

}  // namespace

// Takes a copy because it sorts. An even number of values gives the mean of the middle two: 1, 2,
// 4, 8 gives 3.
double Median(std::vector<double> values) {
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

ComparisonTable& ComparisonTable::Instance() {
    static ComparisonTable table;
    return table;
}

void ComparisonTable::Record(const benchmark::BenchmarkReporter::Run& run) {
    // Aggregates such as a mean or a deviation would otherwise be stored as if they were further
    // rounds.
    if (run.error_occurred || run.run_type != benchmark::BenchmarkReporter::Run::RT_Iteration) return;
    const std::string& fullName = run.run_name.function_name;
    // A name without the mark is kept whole, since find then returns npos. function_name lacks the
    // suffixes Google Benchmark appends for settings such as threads or minimum time, so rows can
    // use the plain registered name.
    const std::string name = fullName.substr(0, fullName.find(kRoundMark));

    double time = NanosecondsPerIteration(run);
    std::map<std::string, std::vector<double>>& counters = counters_[name];
    for (const auto& [key, counter] : run.counters) counters[key].push_back(counter.value);
    const auto batch = run.counters.find(kBatchCounter);
    // An iteration that handles a batch is brought down to one item: 5000 ns with a batch of 100
    // is stored as 50 ns. Counters are stored undivided.
    if (batch != run.counters.end() && batch->second.value > 0) time /= batch->second.value;
    times_[name].push_back(time);
}

const std::vector<double>* ComparisonTable::Runs(const Measure& measure) const {
    if (measure.counter.empty()) {
        const auto found = times_.find(measure.benchmark);
        return found == times_.end() ? nullptr : &found->second;
    }
    const auto found = counters_.find(measure.benchmark);
    if (found == counters_.end()) return nullptr;
    const auto counter = found->second.find(measure.counter);
    return counter == found->second.end() ? nullptr : &counter->second;
}

double ComparisonTable::Value(const Measure& measure) const {
    const std::vector<double>* runs = Runs(measure);
    return runs == nullptr ? std::numeric_limits<double>::quiet_NaN() : Median(*runs);
}

ComparisonTable::Comparison ComparisonTable::Compare(const Measure& ours, const Measure& reference) const {
    const std::vector<double>* oursRuns = Runs(ours);
    const std::vector<double>* referenceRuns = Runs(reference);
    // Rounds are paired by their index in the two vectors, which needs equally many runs on both
    // sides. Otherwise each side gives its own median, and a side that did not run makes the ratio
    // NaN.
    if (oursRuns == nullptr || referenceRuns == nullptr || oursRuns->size() != referenceRuns->size() ||
        oursRuns->size() < 2) {
        const double oursValue = Value(ours);
        const double referenceValue = Value(reference);
        return {oursValue, referenceValue, oursValue / referenceValue};
    }
    std::vector<std::size_t> rounds(oursRuns->size());
    for (std::size_t round = 0; round < rounds.size(); ++round) rounds[round] = round;
    const auto ratioOf = [&](std::size_t round) { return (*oursRuns)[round] / (*referenceRuns)[round]; };
    // Sorts round numbers, not ratios, so that both figures come from one round and their quotient
    // is the ratio shown. Ours 10, 30, 12 against 5, 10, 8 has ratios 2, 3, 1.5, so the first
    // round is taken: 10, 5 and 2. Separate medians would give 12 / 8 = 1.5.
    std::sort(rounds.begin(), rounds.end(), [&](std::size_t a, std::size_t b) { return ratioOf(a) < ratioOf(b); });
    // For an even number of rounds this is the lower of the middle two, so it is still a real
    // round.
    const std::size_t median = rounds[(rounds.size() - 1) / 2];
    return {(*oursRuns)[median], (*referenceRuns)[median], ratioOf(median)};
}

void ComparisonTable::Print(std::FILE* out) const {
    std::string group;
    for (const ComparisonRow& row : rows_) {
        const Comparison comparison = Compare(row.ours, row.reference);
        if (std::isnan(comparison.ours) && std::isnan(comparison.reference)) continue;  // not run this time
        // Comes after the skip above, so a group with no figures leaves no empty table. Rows of
        // one group must be added one after another, or its heading is printed again.
        if (row.group != group) {
            group = row.group;
            std::fprintf(out, "\n%s\n\n", group.c_str());
            std::fprintf(out, "| Operation | Our cost | Reference | Reference's cost | Ratio | Target |\n");
            std::fprintf(out, "|---|---:|---|---:|---:|---|\n");
        }
        const double ratio = comparison.ratio;
        std::string target = "-";
        if (row.targetRatio > 0) {
            // Compares the unrounded ratio: 1.304 against a target of 1.3 prints as 1.30 and still
            // counts as missed.
            target = "≤ " + FormatRatio(row.targetRatio) + (ratio <= row.targetRatio ? " met" : " **missed**");
        }
        std::fprintf(out, "| %s | %s | %s | %s | %s | %s |\n", row.operation.c_str(),
                     FormatValue(comparison.ours, row.unit).c_str(), row.referenceLabel.c_str(),
                     FormatValue(comparison.reference, row.unit).c_str(), FormatRatio(ratio).c_str(), target.c_str());
    }

    // Only the counts of series that ran.
    std::set<long long> counts;
    for (const GrowthSeries& series : growth_)
        for (const auto& entry : series.byCount)
            if (!std::isnan(Value(entry.second))) counts.insert(entry.first);
    if (counts.empty()) return;
    std::fprintf(out, "\nGrowth with the number of timers (ns per operation or per record)\n\n| Series |");
    for (long long count : counts) std::fprintf(out, " %s |", FormatCount(count).c_str());
    std::fprintf(out, " %s ÷ %s |\n|---|", FormatCount(*counts.rbegin()).c_str(), FormatCount(*counts.begin()).c_str());
    // One column more than there are counts, for the ratio at the end.
    for (std::size_t i = 0; i <= counts.size(); ++i) std::fprintf(out, "---:|");
    std::fprintf(out, "\n");
    for (const GrowthSeries& series : growth_) {
        bool ran = false;
        for (const auto& entry : series.byCount) ran = ran || !std::isnan(Value(entry.second));
        if (!ran) continue;
        std::fprintf(out, "| %s |", series.label.c_str());
        for (long long count : counts) {
            const auto found = series.byCount.find(count);
            const double value = found == series.byCount.end() ? std::nan("") : Value(found->second);
            std::fprintf(out, " %s |", std::isnan(value) ? "n/a" : FormatRatio(value).c_str());
        }
        const double first = series.byCount.empty() ? std::nan("") : Value(series.byCount.begin()->second);
        const double last = series.byCount.empty() ? std::nan("") : Value(series.byCount.rbegin()->second);
        std::fprintf(out, " %s |\n", FormatRatio(last / first).c_str());
    }
}

bool ComparisonTable::WriteGrowthData(const std::string& prefix) const {
    std::set<std::string> panels;
    for (const GrowthSeries& series : growth_) panels.insert(series.panel);
    for (const std::string& panel : panels) {
        std::vector<const GrowthSeries*> columns;
        std::set<long long> counts;
        for (const GrowthSeries& series : growth_) {
            if (series.panel != panel) continue;
            columns.push_back(&series);
            // Unlike in Print, counts that did not run are kept here and get a line with "?" in
            // it.
            for (const auto& entry : series.byCount) counts.insert(entry.first);
        }
        std::FILE* file = std::fopen((prefix + "-" + panel + ".tsv").c_str(), "w");
        if (file == nullptr) return false;
        std::fprintf(file, "timers");
        for (const GrowthSeries* series : columns) std::fprintf(file, "\t\"%s\"", series->label.c_str());
        std::fprintf(file, "\n");
        for (long long count : counts) {
            std::fprintf(file, "%lld", count);
            for (const GrowthSeries* series : columns) {
                const auto found = series->byCount.find(count);
                const double value = found == series->byCount.end() ? std::nan("") : Value(found->second);
                // gnuplot skips a point given as "?".
                if (std::isnan(value)) {
                    std::fprintf(file, "\t?");
                } else {
                    std::fprintf(file, "\t%.3f", value);
                }
            }
            std::fprintf(file, "\n");
        }
        // Buffered output may only fail when it is flushed, on a full disk for example, so the
        // result of the close matters. Files of earlier panels stay in place.
        if (std::fclose(file) != 0) return false;
    }
    return true;
}

void RegisterInRounds(const std::vector<std::pair<std::string, BenchmarkBody>>& benchmarks,
                      const std::function<void(benchmark::internal::Benchmark*)>& configure) {
    // Rounds are the outer loop, so benchmarks a and b are registered as a@1, b@1, a@2, b@2, and
    // the two sides of a pair run close together.
    for (int round = 1; round <= kRounds; ++round) {
        for (const auto& [name, body] : benchmarks) {
            const std::string roundName = name + kRoundMark + std::to_string(round);
            benchmark::internal::Benchmark* registered = benchmark::RegisterBenchmark(roundName.c_str(), body);
            registered->MinTime(0.1);
            // Runs after MinTime, so the caller's settings can replace it.
            if (configure) configure(registered);
        }
    }
}

void ComparisonReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) ComparisonTable::Instance().Record(run);
}
