#pragma once

#include <vector>

#include "server/game/Messages.h"
#include "server/game/Roster.h"

namespace vexor::server::game {

// One message and the players it goes to.
struct Outgoing {
    PlayerMask to = 0;
    ServerMessage message;
    // Only world states travel unreliably.
    bool Reliable() const { return !std::holds_alternative<out::WorldState>(message); }
};

// What a room wants sent, in order. Nothing is addressed to nobody.
class Outbox {
  public:
    void To(PlayerMask to, ServerMessage message);
    void ToOne(uint8_t number, ServerMessage message) { To(Bit(number), std::move(message)); }

    std::vector<Outgoing> Take();

  private:
    std::vector<Outgoing> _pending;
};

}  // namespace vexor::server::game
