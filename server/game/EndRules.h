#pragma once

#include <cstdint>
#include <optional>

#include "server/game/Roster.h"
#include "server/game/TaskBoard.h"

namespace vexor::server::game {

enum class EndReason : uint8_t {
    Ejection = 1,     // the last Vexor ejected, or an ejection left Vexors >= Agents
    TasksDone = 2,    // every task step of the crew finished
    TooManyDead = 3,  // a kill left Vexors >= living Agents
    VexorLeft = 4,    // the last Vexor disconnected
    AgentLeft = 5,    // an Agent disconnected leaving Vexors >= Agents
    Sabotaged = 6,    // an "Energy" countdown ran out unrepaired
};

enum class Side : uint8_t { Agents = 1, Vexors = 2 };

struct Outcome {
    Side winner = Side::Agents;
    EndReason reason = EndReason::Ejection;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Each judge looks at the room right after its event.
std::optional<Outcome> JudgeKill(const Roster& roster);
std::optional<Outcome> JudgeEjection(const Roster& roster);
std::optional<Outcome> JudgeTasks(const TaskBoard& board);
std::optional<Outcome> JudgeDeparture(const Roster& roster, bool departedVexor,
                                      const TaskBoard& board);

}  // namespace vexor::server::game
