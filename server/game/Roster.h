#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/game/InputQueue.h"
#include "server/game/Messages.h"

namespace vexor::server::game {

// Set of player numbers: bit n is player n.
using PlayerMask = uint32_t;
constexpr PlayerMask Bit(uint8_t number) {
    return PlayerMask{1} << number;
}

struct Player {
    uint8_t number = 0;
    std::string userId;
    std::string name;
    uint8_t color = 0;
    uint8_t hat = 0;
    uint8_t pet = 0;
    bool vexor = false;
    bool dead = false;  // killed or ejected
    bool left = false;  // disconnected during a game; the entry stays listed
    Vec2 position;
    InputQueue inputs;
    int vent = 0;  // vent the player hides in, 0 = none

    bool Alive() const { return !dead && !left; }
    // Roles stay hidden until the game ends.
    PlayerInfo Info(bool revealRole) const;
};

// The players of one room by number. Lobby leavers are erased; game leavers
// stay, marked `left`, so meetings and the end screen still list them.
class Roster {
  public:
    static constexpr uint8_t kMaxPlayers = 12;  // one palette colour each
    static constexpr uint8_t kColors = 12;

    Player* Find(uint8_t number);
    const Player* Find(uint8_t number) const;
    // Lowest free number up to `maxPlayers`, 0 when full.
    uint8_t FreeNumber(uint8_t maxPlayers) const;
    // First colour nobody present wears.
    uint8_t FreeColor() const;
    bool ColorTaken(uint8_t color) const;

    Player& Add(uint8_t number, std::string userId, std::string name);
    void Erase(uint8_t number);

    // Present (not left) players, in number order.
    std::vector<uint8_t> Present() const;
    // Every listed player, left ones included, in number order.
    std::vector<uint8_t> Listed() const;
    std::size_t PresentCount() const;
    uint8_t HighestNumber() const;

    PlayerMask PresentMask() const;
    PlayerMask LivingMask() const;
    PlayerMask DeadMask() const;          // present and dead
    std::vector<uint8_t> Vexors() const;  // every listed Vexor

    int LivingVexors() const;
    int LivingAgents() const;

  private:
    std::array<std::optional<Player>, kMaxPlayers + 1> _slots;
};

}  // namespace vexor::server::game
