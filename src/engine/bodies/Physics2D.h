#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/physics/PhysicsWorld.h"

namespace vexor::engine {

class Collider2D;
class Node;
class RigidBody2D;

// The physics of the running application's scene: one PhysicsWorld that the
// RigidBody2D and Collider2D components keep in step with their nodes.
// Nothing advances it but Simulate, which game code calls from its fixed
// step. Main thread only.
//
// A collider belongs to the nearest RigidBody2D on its node or an ancestor
// and moves with it; without one it is a static collider at its node. Node
// layers 0..15 are the collision groups: a collider's category is its node's
// layer and its mask the layers that layer meets (all, unless ignored).
class Physics2D {
  public:
    static constexpr int kLayerCount = 16;

    // A new one for each application (see Application::Generation).
    static Physics2D& Current();

    PhysicsWorld& World() { return _world; }

    // Moves bodies whose nodes were moved, rebuilds colliders whose shape,
    // body or node transform changed, advances the world by dt, puts the
    // nodes of moving bodies where the world left them, then delivers the
    // step's trigger events to the colliders' callbacks.
    void Simulate(float dt);

    void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    bool IsLayerCollisionIgnored(int layerA, int layerB) const;
    // The filter of colliders on nodes of `layer`; layers outside 0..15 meet
    // nothing.
    CollisionFilter LayerFilter(int layer) const;

  private:
    friend class Collider2D;
    friend class RigidBody2D;

    Physics2D();
    static std::shared_ptr<Physics2D> Shared();

    void Add(RigidBody2D& body);
    void Remove(RigidBody2D& body);
    void Add(Collider2D& collider);
    void Remove(Collider2D& collider);
    // Attaches the collider to its body and brings its shape up to date.
    void Refresh(Collider2D& collider);
    void SyncBodies();
    void WriteBack();
    void Dispatch(const TriggerEvent& event);
    void Compact();

    PhysicsWorld _world;
    std::array<std::uint16_t, kLayerCount> _layerMasks;
    // Removals while a list is walked leave null entries, compacted later.
    std::vector<RigidBody2D*> _bodies;
    std::vector<Collider2D*> _colliders;
    int _walking = 0;
    // The pair whose enter is being told, until both sides heard it.
    struct Entering {
        ColliderId a;
        ColliderId b;
        bool ended;
    };
    std::optional<Entering> _entering;
};

}  // namespace vexor::engine
