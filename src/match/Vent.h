#pragma once

#include <string_view>

#include "engine/scene/Behaviour.h"

namespace vexor::match {

// One vent of the map (its node is named "Vent" + its number and carries
// its trigger area). Its "Pointers" child holds the arrows to the vents it
// leads to, shown while the local player is in it (VentSystem); pressing an
// arrow asks the world to move the local player there.
class Vent final : public engine::Behaviour {
  public:
    static constexpr std::string_view kPointers = "Pointers";

    // The "Pointers" child, made hidden on first use.
    engine::Node& Pointers();
    // A new arrow under "Pointers" whose button sends the move to
    // `destination` (World::NavigateToVent); the caller gives it its look
    // and place.
    engine::Node& AddArrow(int destination);
};

}  // namespace vexor::match
