#pragma once

#include <cstdint>

#include "common/Math.h"

namespace vexor::server::bots {

// What a message meant beyond the room it updated: the moments a bot reacts
// to and the answers to its own requests (vent, task and repair start
// answers are ours only). Plain data; only the fields of the kind's comment are set.
struct RoomEvent {
    enum class Kind : uint8_t {
        GameStarted,
        Killed,  // killer, victim, at
        MeetingCalled,
        VotingStarted,      // seconds: how long the vote is open
        MeetingOver,        // everyone is back on the spawn points
        TaskStartAnswered,  // ok
        TaskStepDone,       // one of our steps, on the server's word
        VentEntered,        // vent
        VentMoved,          // vent: where we came out of the tunnel
        VentLeft,
        SabotageStarted,      // sabotage
        SabotageOver,         // sabotage: doors reopened, a critical one repaired or run out
        RepairStartAnswered,  // ok
        RepairPointFixed,     // task: the repair point's task ID, by any player
    };

    Kind kind = Kind::GameStarted;
    uint8_t killer = 0;
    uint8_t victim = 0;
    Vec2 at{};
    double seconds = 0;
    bool ok = false;
    int vent = 0;
    int sabotage = 0;
    int task = 0;
};

}  // namespace vexor::server::bots
