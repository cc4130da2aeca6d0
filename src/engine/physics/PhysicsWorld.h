#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "common/Math.h"
#include "common/Result.h"

namespace vexor::engine {

// A 2D physics world with bodies, colliders and trigger areas, advanced only
// by Step. The client's scene components and the reference server's movement
// both run on it with the same settings, so both see the same walls.
//
// Bodies never rotate (a top-down world) and there is no gravity unless the
// settings ask for it. Solid colliders have no friction, so bodies slide along
// walls instead of sticking to them.

enum class BodyType { Static, Kinematic, Dynamic };

// Handles stay valid until their body or collider is destroyed; every call
// ignores a stale handle (queries then answer defaults).
struct BodyId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    friend bool operator==(BodyId, BodyId) = default;
};

struct ColliderId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    friend bool operator==(ColliderId, ColliderId) = default;
};

// Two colliders meet when each one's mask holds the other's category.
struct CollisionFilter {
    std::uint16_t category = 0x0001;
    std::uint16_t mask = 0xFFFF;
    friend bool operator==(CollisionFilter, CollisionFilter) = default;
};

// Shapes in the body's own coordinates.
struct BoxShape {
    BoxShape(Vec2 size_ = {1, 1}, Vec2 offset_ = {}, float angleDegrees_ = 0)
        : size(size_), offset(offset_), angleDegrees(angleDegrees_) {}
    Vec2 size;
    Vec2 offset;
    float angleDegrees;
    friend bool operator==(const BoxShape&, const BoxShape&) = default;
};

struct CircleShape {
    CircleShape(float radius_ = 0.5f, Vec2 offset_ = {}) : radius(radius_), offset(offset_) {}
    float radius;
    Vec2 offset;
    friend bool operator==(const CircleShape&, const CircleShape&) = default;
};

// Convex, 3 to 8 points; the order does not matter.
struct PolygonShape {
    std::vector<Vec2> points;
    friend bool operator==(const PolygonShape&, const PolygonShape&) = default;
};

// A line through the points (closed when `loop`) that blocks from both sides.
struct EdgeChainShape {
    std::vector<Vec2> points;
    bool loop = false;
    friend bool operator==(const EdgeChainShape&, const EdgeChainShape&) = default;
};

using ColliderShape = std::variant<BoxShape, CircleShape, PolygonShape, EdgeChainShape>;

struct ColliderDef {
    ColliderShape shape;
    // A trigger blocks nothing and reports overlaps instead.
    bool isTrigger = false;
    CollisionFilter filter;
    // Free for the owner: a component pointer, a player number.
    std::uintptr_t userData = 0;
};

struct BodyDef {
    BodyType type = BodyType::Static;
    Vec2 position;
    bool enabled = true;
};

struct PhysicsSettings {
    Vec2 gravity;
    int velocityIterations = 8;
    int positionIterations = 3;
};

enum class TriggerPhase { Enter, Exit };

// Two colliders, at least one a trigger, began or stopped overlapping. Box2D
// only pairs colliders when at least one of their bodies is dynamic.
struct TriggerEvent {
    TriggerPhase phase = TriggerPhase::Enter;
    ColliderId a;
    ColliderId b;
};

class PhysicsWorld {
  public:
    using TriggerListener = std::function<void(const TriggerEvent&)>;

    explicit PhysicsWorld(PhysicsSettings settings = {});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    BodyId CreateBody(const BodyDef& def);
    // Its colliders go with it (their overlaps end first, see below).
    void DestroyBody(BodyId body);
    bool IsValid(BodyId body) const;

    BodyType Type(BodyId body) const;
    Vec2 Position(BodyId body) const;
    void SetPosition(BodyId body, Vec2 position);
    Vec2 Velocity(BodyId body) const;
    void SetVelocity(BodyId body, Vec2 velocity);
    bool IsEnabled(BodyId body) const;
    void SetEnabled(BodyId body, bool enabled);
    // A body that is not awake sits out steps, keeping its contacts, until a
    // velocity, SetAwake or a new contact wakes it; sending it to rest clears
    // its velocity. Its triggers still see overlaps begin and end where it
    // rests. Bodies start awake and never fall asleep by themselves.
    bool IsAwake(BodyId body) const;
    void SetAwake(BodyId body, bool awake);

    // Fails, creating nothing, on a stale body or a shape Box2D cannot take
    // (non-finite numbers, empty sizes, too few or too many points,
    // degenerate polygons, chain points closer than the physics slop).
    Result<ColliderId> AddCollider(BodyId body, const ColliderDef& def);
    void RemoveCollider(ColliderId collider);
    bool IsValid(ColliderId collider) const;

    BodyId BodyOf(ColliderId collider) const;
    std::uintptr_t UserData(ColliderId collider) const;
    bool IsColliderEnabled(ColliderId collider) const;
    void SetColliderEnabled(ColliderId collider, bool enabled);
    bool IsTrigger(ColliderId collider) const;
    void SetTrigger(ColliderId collider, bool isTrigger);
    CollisionFilter Filter(ColliderId collider) const;
    // Takes effect at the next step, which ends overlaps the new filter
    // no longer allows.
    void SetFilter(ColliderId collider, CollisionFilter filter);

    // Trigger events reach the listener after the step that found them, in
    // the order found; an enter whose collider was removed or disabled in the
    // meantime is dropped. Removing or disabling a collider or body ends its
    // overlaps at once: the exits are delivered before the call returns,
    // while the collider is still valid. Callbacks may change the world
    // freely, except for stepping it.
    void SetTriggerListener(TriggerListener listener);

    // Advances the world by dt seconds (ignored unless finite and positive);
    // `afterMove` runs once the bodies have moved, before the step's trigger
    // events are delivered.
    void Step(float dt, const std::function<void()>& afterMove = {});

  private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace vexor::engine
