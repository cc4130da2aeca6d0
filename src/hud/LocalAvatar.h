#pragma once

#include <optional>

#include "common/Math.h"

namespace vexor::match {
struct GamePlayer;
}

namespace vexor::hud::local {

// The local player's avatar as the HUD needs it, found under the world of
// the game scene each time (never kept).

// Where it stands; none while the scene has no local avatar.
std::optional<Vec2> Position();
bool Venting();
// The local player in the match's list; null before the join.
const match::GamePlayer* Player();
// Alive until the match says otherwise.
bool Alive();
bool Vexor();

}  // namespace vexor::hud::local
