#pragma once

// The goals a benchmark states for its figures. Each figure measured against
// a goal is kept for the run's report: after every benchmark has run, the
// program prints each figure beside its goal and their ratio, and exits 1
// when one fell short (or its benchmark could not run).

#include <benchmark/benchmark.h>

#include <string_view>

namespace vexor::bench {

enum class Better { Lower, Higher };

// Sets the counter `figure` to `measured` and keeps it against `goal`: at
// most `goal` when lower is better, at least `goal` when higher is.
void Goal(benchmark::State& state, std::string_view figure, double measured, double goal,
          Better better);

inline void AtMost(benchmark::State& state, std::string_view figure, double measured, double goal) {
    Goal(state, figure, measured, goal, Better::Lower);
}
inline void AtLeast(benchmark::State& state, std::string_view figure, double measured,
                    double goal) {
    Goal(state, figure, measured, goal, Better::Higher);
}

}  // namespace vexor::bench
