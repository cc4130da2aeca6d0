#pragma once

#include <vector>

#include "common/Math.h"
#include "engine/scene/Behaviour.h"

namespace vexor::engine {

// A light collider: a closed polygon in the node's local space that blocks
// Light2D while enabled (walls, doors).
class ShadowCaster : public Behaviour {
  public:
    std::vector<Vec2> shape;
};

}  // namespace vexor::engine
