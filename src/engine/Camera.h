#pragma once

#include "engine/Behaviour.h"
#include "engine/Math.h"

namespace vexor::engine {

// The view of the world: an orthographic camera centred on its node's world
// position, showing `orthographicSize` world units above and below the
// centre (the width follows the window's aspect). The renderer uses the
// first active one it finds, depth first from the roots.
class Camera : public Behaviour {
  public:
    float orthographicSize = 5;
    Color backgroundColor{0.04f, 0.05f, 0.09f, 1};
};

}  // namespace vexor::engine
