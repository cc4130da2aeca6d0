// The main of every vexor-bench-* program: Google Benchmark's own, then the
// table of goals; exit 1 when a figure fell short of its goal.

#include <benchmark/benchmark.h>

#include <iostream>

#include "goals/GoalReport.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    vexor::bench::GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return vexor::bench::PrintGoals(reporter.Lines(), std::cout) > 0 ? 1 : 0;
}
