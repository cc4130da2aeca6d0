/*
 * Ties a collider component to the shared physics while it is enabled, and supplies its shape in
 * the node's local space.
 */
#include "engine/bodies/Collider2D.h"

#include "engine/bodies/Physics2D.h"
#include "engine/bodies/RigidBody2D.h"
#include "engine/scene/Node.h"

namespace vexor::engine {

RigidBody2D* Collider2D::AttachedBody() const {
    auto* body = GetNode().GetComponentInParent<RigidBody2D>();
    if (!body || !_physics || body->_physics != _physics)
        return nullptr;
    return _physics->World().IsValid(body->Id()) ? body : nullptr;
}

void Collider2D::OnEnable() {
    _physics = Physics2D::Shared();
    _physics->Add(*this);
    _physics->Refresh(*this);
}

void Collider2D::OnDisable() {
    Detach();
}

void Collider2D::Detach() {
    if (!_physics)
        return;
    // Keeps the world alive until the end, even after the member is reset below.
    std::shared_ptr<Physics2D> physics = _physics;
    // The collider must still be listed at this point, or Dispatch would drop its exits; Remove
    // therefore comes later.
    physics->World().RemoveCollider(_id);  // exits are delivered now
    physics->World().DestroyBody(_ownBody);
    physics->Remove(*this);
    _id = {};
    _ownBody = {};
    _target = {};
    // With nothing recorded as applied, the next enabling builds the collider afresh.
    _applied.reset();
    _physics.reset();
}

ColliderShape BoxCollider2D::LocalShape() const {
    return BoxShape{size, offset};
}

ColliderShape CircleCollider2D::LocalShape() const {
    return CircleShape{radius, offset};
}

ColliderShape PolygonCollider2D::LocalShape() const {
    return PolygonShape{points};
}

ColliderShape EdgeCollider2D::LocalShape() const {
    return EdgeChainShape{points, loop};
}

}  // namespace vexor::engine
