#pragma once

#include <memory>

#include "common/Math.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Behaviour.h"

namespace vexor::engine {

class Physics2D;

// A body in the scene's physics (Physics2D::Current()) at its node's world
// position. The colliders of its node and of descendants without a body of
// their own move with it. Moving the node teleports the body at the next
// Simulate; a simulated move of a dynamic or kinematic body moves the node.
// While disabled the body and its colliders take no part in the world.
class RigidBody2D : public Behaviour {
  public:
    explicit RigidBody2D(BodyType type = BodyType::Dynamic) : _type(type) {}

    BodyType Type() const { return _type; }
    // Zero while the component is disabled.
    Vec2 Velocity() const;
    void SetVelocity(Vec2 velocity);
    // Invalid until first enabled.
    BodyId Id() const { return _id; }

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    friend class Collider2D;
    friend class Physics2D;

    BodyType _type;
    std::shared_ptr<Physics2D> _physics;
    BodyId _id;
    Vec2 _synced;  // the node's world position the body was last matched to
};

}  // namespace vexor::engine
