/*
 * Ties a node's enable, disable and destroy callbacks to one physics body: the first enable
 * creates it, a disable only switches it off, and destruction frees it, so the same BodyId serves
 * across disable and enable cycles.
 */
#include "engine/bodies/RigidBody2D.h"

#include "engine/bodies/Physics2D.h"
#include "engine/scene/Node.h"

namespace vexor::engine {

Vec2 RigidBody2D::Velocity() const {
    return _physics && IsActiveAndEnabled() ? _physics->World().Velocity(_id) : Vec2{};
}

void RigidBody2D::SetVelocity(Vec2 velocity) {
    if (_physics)
        _physics->World().SetVelocity(_id, velocity);
}

void RigidBody2D::OnEnable() {
    if (!_physics)
        _physics = Physics2D::Shared();
    PhysicsWorld& world = _physics->World();
    Vec3 position = GetNode().WorldPosition();
    _synced = {position.x, position.y};
    if (world.IsValid(_id)) {
        // The node may have moved while the component was disabled, so the body is placed before
        // it is switched on.
        world.SetPosition(_id, _synced);
        world.SetEnabled(_id, true);
    } else {
        _id = world.CreateBody({_type, _synced, true});
    }
    _physics->Add(*this);
}

void RigidBody2D::OnDisable() {
    if (!_physics)
        return;
    _physics->Remove(*this);
    _physics->World().SetEnabled(_id, false);
}

void RigidBody2D::OnDestroy() {
    if (!_physics)
        return;
    _physics->World().DestroyBody(_id);
    _id = {};
    _physics.reset();
}

}  // namespace vexor::engine
