#pragma once

#include <array>

#include "server/game/Movement.h"
#include "server/game/Roster.h"

namespace vexor::server::game {

// Movement without walls: each step adds velocity / 60. For rule tests and
// for rooms run without a station map.
class OpenFloor final : public Movement {
  public:
    void Place(uint8_t number, Vec2 position) override;
    void Remove(uint8_t) override {}
    void StepAll(std::span<Move> moves) override;
    void SetGhost(uint8_t, bool) override {}
    void SetLobbyBlockers(bool) override {}
    void SetDoorsClosed(std::string_view, bool) override {}

  private:
    std::array<Vec2, Roster::kMaxPlayers + 1> _positions{};
};

}  // namespace vexor::server::game
