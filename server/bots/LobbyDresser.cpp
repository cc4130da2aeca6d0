/*
 * Sends a random hat or colour change whenever a random wait runs out.
 */
#include "server/bots/LobbyDresser.h"

#include <algorithm>

#include "server/game/Roster.h"

namespace vexor::server::bots {

void LobbyDresser::Step(double now, Outbox& outbox) {
    // The first call only starts the wait, so nothing is sent at once.
    if (_nextAt < 0)
        _nextAt = now + _random.Uniform(kMinSeconds, kMaxSeconds);
    if (now < _nextAt)
        return;
    _nextAt = now + _random.Uniform(kMinSeconds, kMaxSeconds);
    // Pick counts from 0 and hats from 1: three hats give 1 to 3. Without hats the colour branch
    // is always taken.
    if (_hats > 0 && _random.Uniform(0, 1) < 0.5)
        outbox.CustomizeHat(static_cast<uint8_t>(1 + Pick(_hats)));
    else
        outbox.Customize(Pick(game::Roster::kColors));
}

uint8_t LobbyDresser::Pick(int count) {
    // The distribution may touch its upper end.
    return static_cast<uint8_t>(std::min(count - 1, static_cast<int>(_random.Uniform(0, count))));
}

}  // namespace vexor::server::bots
