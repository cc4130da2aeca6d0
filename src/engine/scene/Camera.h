#pragma once

#include <string>

#include "common/Math.h"
#include "engine/scene/Behaviour.h"

namespace vexor::engine {

// The view of the world: an orthographic camera centred on its node's world
// position, showing `orthographicSize` world units above and below the
// centre (the width follows the aspect of what it draws into). The window
// shows the first active camera without a target texture, depth first from
// the roots. A camera with a target texture draws into a picture of
// `targetSize` pixels instead (a security camera's feed), which sprites and
// images show through the sprite id "camera:" + targetTexture.
class Camera : public Behaviour {
  public:
    float orthographicSize = 5;
    Color backgroundColor{0.04f, 0.05f, 0.09f, 1};
    std::string targetTexture;
    Vec2 targetSize{480, 270};
};

}  // namespace vexor::engine
