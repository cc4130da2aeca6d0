/*
 * Decides whether an event ends the game, by comparing the living on both sides or asking the task
 * board. The judges change nothing and return nothing while the game goes on.
 */
#include "server/game/EndRules.h"

namespace vexor::server::game {

std::optional<Outcome> JudgeKill(const Roster& roster) {
    if (roster.LivingVexors() >= roster.LivingAgents()) {
        return Outcome{Side::Vexors, EndReason::TooManyDead};
    }
    return std::nullopt;
}

std::optional<Outcome> JudgeEjection(const Roster& roster) {
    // Tested before the comparison below, which would also hold at 0 against 0 and give the win to
    // the Vexors.
    if (roster.LivingVexors() == 0)
        return Outcome{Side::Agents, EndReason::Ejection};
    if (roster.LivingVexors() >= roster.LivingAgents()) {
        return Outcome{Side::Vexors, EndReason::Ejection};
    }
    return std::nullopt;
}

std::optional<Outcome> JudgeTasks(const TaskBoard& board) {
    if (board.AllDone())
        return Outcome{Side::Agents, EndReason::TasksDone};
    return std::nullopt;
}

std::optional<Outcome> JudgeDeparture(const Roster& roster, bool departedVexor,
                                      const TaskBoard& board) {
    // A Vexor leaving cannot bring the Vexors closer to a majority, so only their extinction is
    // checked.
    if (departedVexor) {
        if (roster.LivingVexors() == 0)
            return Outcome{Side::Agents, EndReason::VexorLeft};
        return std::nullopt;
    }
    // Checked ahead of the tasks: if both conditions hold, the Vexors win.
    if (roster.LivingVexors() >= roster.LivingAgents()) {
        return Outcome{Side::Vexors, EndReason::AgentLeft};
    }
    return JudgeTasks(board);
}

}  // namespace vexor::server::game
