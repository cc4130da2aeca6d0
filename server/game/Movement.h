#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "server/game/Messages.h"

namespace vexor::server::game {

// One avatar's part in a step: where it is bound and, after the step, where
// it got to.
struct Move {
    uint8_t number = 0;
    Vec2 velocity;  // units per second
    Vec2 position;  // set by the step
};

// Where avatars may go. The rules ask it to place avatars and to advance
// avatars by 1/60 s steps; walls, doors and blockers are its business.
class Movement {
  public:
    virtual ~Movement() = default;

    virtual void Place(uint8_t number, Vec2 position) = 0;
    virtual void Remove(uint8_t number) = 0;
    // One fixed step of every avatar in `moves` at its velocity, each landing
    // where a step of it alone would; the other avatars hold still. An avatar
    // that is not placed goes to the origin. At most one move per avatar.
    virtual void StepAll(std::span<Move> moves) = 0;
    // One fixed step of one avatar; returns its new position.
    Vec2 Step(uint8_t number, Vec2 velocity) {
        Move move{number, velocity, {}};
        StepAll({&move, 1});
        return move.position;
    }
    // Ghosts pass every wall but the station's boundary.
    virtual void SetGhost(uint8_t number, bool ghost) = 0;
    // The lobby blockers hold players in the lobby until the game starts.
    virtual void SetLobbyBlockers(bool active) = 0;
    // A door sabotage closes the doors of one set (named like the sabotage).
    virtual void SetDoorsClosed(std::string_view doorSet, bool closed) = 0;
};

}  // namespace vexor::server::game
