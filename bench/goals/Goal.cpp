/*
 * Collects the figures that benchmarks state against goals, then turns them into a table and a
 * count of misses. Goal writes into a map shared by the whole process. The reporter's ReportRuns,
 * called after the runs it describes, copies those entries into its own lines under the
 * benchmark's name and empties the map. PrintGoals then works from the collected lines alone.
 */
#include "goals/Goal.h"

#include <cstdio>
#include <map>
#include <ostream>
#include <string>

#include "goals/GoalReport.h"

namespace vexor::bench {
namespace {

// The goals recorded since the last reported run, by figure: a benchmark
// function runs several times while its iteration count is found, and the
// last run is the one reported.
std::map<std::string, GoalLine, std::less<>>& Pending() {
    static std::map<std::string, GoalLine, std::less<>> pending;
    return pending;
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

}  // namespace

void Goal(benchmark::State& state, std::string_view figure, double measured, double goal,
          Better better) {
    state.counters[std::string(figure)] = measured;
    // Keyed by figure, so a repeated call overwrites the earlier run's values instead of adding a
    // second line.
    GoalLine& line = Pending()[std::string(figure)];
    line.figure = std::string(figure);
    line.measured = measured;
    line.goal = goal;
    line.lowerIsBetter = better == Better::Lower;
}

bool GoalLine::Met() const {
    if (!error.empty())
        return false;
    // Equality meets the goal either way, so 0 allocations against at most 0 passes; a NaN
    // measurement fails both comparisons.
    return lowerIsBetter ? measured <= goal : measured >= goal;
}

double GoalLine::Ratio() const {
    return goal != 0 ? measured / goal : 0;
}

void GoalReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    auto& pending = Pending();
    for (const Run& run : runs) {
        if (run.run_type == Run::RT_Aggregate)
            continue;
        // A benchmark that failed before stating any goal has nothing pending; this line carries
        // its error so that it still counts as short.
        if (run.error_occurred && pending.empty()) {
            GoalLine& line = _lines.emplace_back();
            line.benchmark = run.benchmark_name();
            line.error = run.error_message;
        }
        for (auto& [figure, line] : pending) {
            line.benchmark = run.benchmark_name();
            if (run.error_occurred)
                line.error = run.error_message;
            _lines.push_back(line);
        }
    }
    // Left in place, these figures would be filed again under the next benchmark reported.
    pending.clear();
}

int PrintGoals(const std::vector<GoalLine>& lines, std::ostream& out) {
    if (lines.empty())
        return 0;
    int short_ = 0;
    out << "\ngoals (measured, goal, measured/goal):\n";
    for (const GoalLine& line : lines) {
        const bool met = line.Met();
        short_ += met ? 0 : 1;
        out << (met ? "  ok    " : "  SHORT ") << line.benchmark << " " << line.figure;
        if (!line.error.empty()) {
            out << ": not measured (" << line.error << ")\n";
            continue;
        }
        // For example, 0.9 measured against at least 0.85 prints " = 0.9, goal >= 0.85, ratio
        // 1.059".
        out << " = " << Number(line.measured) << ", goal " << (line.lowerIsBetter ? "<= " : ">= ")
            << Number(line.goal) << ", ratio "
            << (line.goal != 0 ? Number(line.Ratio()) : std::string("-")) << "\n";
    }
    return short_;
}

}  // namespace vexor::bench
