/*
 * Answers questions about the room by looking through its vexor list and player map, where players
 * who left stay as entries marked not present.
 */
#include "server/bots/RoomState.h"

#include <algorithm>

namespace vexor::server::bots {

bool RoomState::IsVexor(uint8_t number) const {
    return std::find(vexors.begin(), vexors.end(), number) != vexors.end();
}

bool RoomState::Alive() const {
    const auto it = players.find(me);
    return it == players.end() || it->second.alive;
}

int RoomState::PresentPlayers() const {
    return static_cast<int>(
        std::count_if(players.begin(), players.end(), [](auto& p) { return p.second.present; }));
}

}  // namespace vexor::server::bots
