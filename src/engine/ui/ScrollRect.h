#pragma once

#include "common/Math.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Listeners.h"
#include "engine/scene/Ref.h"

namespace vexor::engine {

class Node;

// A scroll view over `content`; the normalized position runs 0..1 on each
// axis, (0, 0) being the bottom-left.
class ScrollRect : public Behaviour {
  public:
    bool horizontal = true;
    bool vertical = true;
    Ref<Node> content;
    Listeners<Vec2> onValueChanged;

    Vec2 NormalizedPosition() const { return _position; }
    // Clamped to 0..1; non-finite components read 0.
    void SetNormalizedPosition(Vec2 position);
    void SetVerticalNormalizedPosition(float y) { SetNormalizedPosition({_position.x, y}); }
    void SetHorizontalNormalizedPosition(float x) { SetNormalizedPosition({x, _position.y}); }

  private:
    Vec2 _position{0, 1};
};

}  // namespace vexor::engine
