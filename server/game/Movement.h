#pragma once

#include <cstdint>
#include <string_view>

#include "server/game/Messages.h"

namespace vexor::server::game {

// Where avatars may go. The rules ask it to place avatars and to advance one
// avatar by one 1/60 s step; walls, doors and blockers are its business.
class Movement {
  public:
    virtual ~Movement() = default;

    virtual void Place(uint8_t number, Vec2 position) = 0;
    virtual void Remove(uint8_t number) = 0;
    // One fixed step at `velocity` (units per second); returns the new position.
    virtual Vec2 Step(uint8_t number, Vec2 velocity) = 0;
    // Ghosts pass every wall but the station's boundary.
    virtual void SetGhost(uint8_t number, bool ghost) = 0;
    // The lobby blockers hold players in the lobby until the game starts.
    virtual void SetLobbyBlockers(bool active) = 0;
    // A door sabotage closes the doors of one set (named like the sabotage).
    virtual void SetDoorsClosed(std::string_view doorSet, bool closed) = 0;
};

}  // namespace vexor::server::game
