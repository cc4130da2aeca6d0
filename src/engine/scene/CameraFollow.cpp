/*
 * Copies the target's world x and y onto its own node, at once in Follow and again in each
 * LateUpdate while the target reference resolves.
 */
#include "engine/scene/CameraFollow.h"

#include "engine/scene/Node.h"

namespace vexor::engine {

void CameraFollow::Follow(Node* target) {
    _target = target;
    Snap();
}

void CameraFollow::LateUpdate() {
    Snap();
}

void CameraFollow::Snap() {
    Node* target = _target.Get();
    if (!target)
        return;
    const Vec3 at = target->WorldPosition();
    const Vec3 own = GetNode().WorldPosition();
    GetNode().SetWorldPosition({at.x, at.y, own.z});
}

}  // namespace vexor::engine
