#pragma once

#include "common/Math.h"
#include "engine/scene/Behaviour.h"

namespace vexor::engine {

// A point light of the vision renderer: what lies within `radius` world
// units and is not hidden behind an enabled ShadowCaster is visible.
class Light2D : public Behaviour {
  public:
    float radius = 5;
    float intensity = 1;
    Color color;
};

}  // namespace vexor::engine
