#pragma once

#include <benchmark/benchmark.h>

#include <iosfwd>
#include <string>
#include <vector>

namespace vexor::bench {

// One figure of one benchmark run against its goal.
struct GoalLine {
    std::string benchmark;
    std::string figure;
    double measured = 0;
    double goal = 0;
    bool lowerIsBetter = true;
    std::string error;  // the benchmark's own error: nothing was measured

    bool Met() const;
    // measured / goal; 0 when the goal is 0.
    double Ratio() const;
};

// The console report that also files each run's goals under its name.
class GoalReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override;
    const std::vector<GoalLine>& Lines() const { return _lines; }

  private:
    std::vector<GoalLine> _lines;
};

// The table of every line; the number that fell short.
int PrintGoals(const std::vector<GoalLine>& lines, std::ostream& out);

}  // namespace vexor::bench
