#pragma once

#include <cstdint>

namespace vexor::core {

// The kind of a scene object within the local player's reach.
enum class EntityType : std::int32_t {
    Player = 0,
    DeadBody = 1,
    Vent = 2,
    EmergencyButton = 3,
    RoomEnter = 4,
    TaskObject = 5,
    Wardrobe = 6,
    Sabotage = 7,
    Admin = 8,
    Camera = 9,
};

}  // namespace vexor::core
