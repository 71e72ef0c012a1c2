#include "BenchSuites.h"
void RegisterUserAgentBenchmarks() {}
