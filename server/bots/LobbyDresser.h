#pragma once

#include <cstdint>

#include "server/bots/BotRandom.h"
#include "server/bots/Outbox.h"

namespace vexor::server::bots {

// Now and then in the lobby a bot tries another colour or hat, as people do
// while they wait. A colour someone wears is refused by the server and
// changes nothing, so the dresser does not track who wears what.
class LobbyDresser {
  public:
    static constexpr double kMinSeconds = 4;
    static constexpr double kMaxSeconds = 12;

    // Hats 1..hatCount are valid; with none, only colours change.
    LobbyDresser(uint8_t hatCount, BotRandom& random) : _hats(hatCount), _random(random) {}

    void Step(double now, Outbox& outbox);

  private:
    // A whole number below `count`.
    uint8_t Pick(int count);

    uint8_t _hats;
    BotRandom& _random;
    double _nextAt = -1;
};

}  // namespace vexor::server::bots
