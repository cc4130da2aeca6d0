#pragma once

#include <cstdint>
#include <string>

namespace vexor::frontend {

// The room the game server let the client into, and the local player's number
// in it.
struct UserGameData {
    std::uint8_t PlayerNumber = 0;
    std::string RoomID;
};

}  // namespace vexor::frontend
