// SPDX-License-Identifier: MIT
// Each file of the suite registers its benchmarks and its rows of the table;
// main calls them in the order of the report.
#ifndef BENCH_BENCHSUITES_H
#define BENCH_BENCHSUITES_H

void RegisterTimerOperationBenchmarks();
void RegisterTimerPassBenchmarks();
void RegisterTimerIdleBenchmarks();
void RegisterServiceReferenceBenchmarks();
void RegisterSettingsBenchmarks();
void RegisterSettingsFileBenchmarks();
void RegisterSettingsFileAtBoundBenchmarks();
void RegisterUserAgentBenchmarks();

#endif
