#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/Math.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Behaviour.h"

namespace vexor::engine {

class Physics2D;
class RigidBody2D;

// A collider of the scene's physics, shaped in its node's local space (the
// node's scale and rotation apply). Its collision group is its node's layer
// (see Physics2D). Shape, trigger flag and layer changes take effect at the
// next Simulate.
//
// Trigger events reach both colliders of a pair through their callbacks, with
// the other collider as argument: after a step, or at once when a collider of
// an overlapping pair is disabled or destroyed (the argument is then the
// collider going away, still readable during the call).
class Collider2D : public Behaviour {
  public:
    using TriggerCallback = std::function<void(Collider2D& other)>;

    bool isTrigger = false;
    TriggerCallback onTriggerEnter;
    TriggerCallback onTriggerExit;

    // The body the collider moves with, null for a static collider.
    RigidBody2D* AttachedBody() const;
    // Invalid while disabled or when the shape was refused.
    ColliderId Id() const { return _id; }

  protected:
    Collider2D() = default;

    // The shape in the node's local space.
    virtual ColliderShape LocalShape() const = 0;

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class Physics2D;

    void Detach();

    std::shared_ptr<Physics2D> _physics;
    ColliderId _id;
    BodyId _ownBody;  // the static body of a collider without a RigidBody2D
    // What was last given to the world, accepted or refused.
    BodyId _target;
    std::optional<ColliderShape> _applied;
};

class BoxCollider2D final : public Collider2D {
  public:
    Vec2 size{1, 1};
    Vec2 offset;

  protected:
    ColliderShape LocalShape() const override;
};

class CircleCollider2D final : public Collider2D {
  public:
    float radius = 0.5f;
    Vec2 offset;

  protected:
    ColliderShape LocalShape() const override;
};

// Convex, 3 to 8 points.
class PolygonCollider2D final : public Collider2D {
  public:
    std::vector<Vec2> points;

  protected:
    ColliderShape LocalShape() const override;
};

// A line through the points, closed when `loop`, blocking from both sides.
class EdgeCollider2D final : public Collider2D {
  public:
    std::vector<Vec2> points;
    bool loop = false;

  protected:
    ColliderShape LocalShape() const override;
};

}  // namespace vexor::engine
