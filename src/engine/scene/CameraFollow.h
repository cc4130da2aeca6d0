#pragma once

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace vexor::engine {

class Node;

// The camera rig: after every frame's movement (late update) its node takes
// the target's x and y, keeping its own z. Without a target it stays put.
class CameraFollow : public Behaviour {
  public:
    void Follow(Node* target);
    Node* Target() const { return _target.Get(); }

  protected:
    void LateUpdate() override;

  private:
    void Snap();

    Ref<Node> _target;
};

}  // namespace vexor::engine
