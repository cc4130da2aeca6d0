/*
 * Keeps the scene's nodes and the physics world in step. Simulate pushes nodes that were moved
 * from outside into the world, refreshes the colliders, then steps the world, with WriteBack
 * copying body positions to the nodes. Refresh rebuilds a collider only when its body or its shape
 * in the body's frame has changed. Trigger events come back through Dispatch, whose callbacks may
 * enable or disable components, so the component lists are built to survive changes while they are
 * walked.
 */
#include "engine/bodies/Physics2D.h"

#include <algorithm>
#include <cmath>

#include "common/Log.h"
#include "engine/bodies/Collider2D.h"
#include "engine/bodies/RigidBody2D.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"

namespace vexor::engine {
namespace {

// Joins several lambdas into one visitor for std::visit; a shape type that no lambda accepts fails
// to compile.
template <typename... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

Vec2 Flat(Vec3 v) {
    return {v.x, v.y};
}

// Positive angles turn from x towards y: (1, 0) by 90 degrees gives about (0, 1).
Vec2 Rotated(Vec2 p, float degrees) {
    if (degrees == 0)
        return p;
    float c = std::cos(degrees * kDegreesToRadians);
    float s = std::sin(degrees * kDegreesToRadians);
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}

// One level of the node transform (scale, turn, move), as Node applies it.
Vec2 ToParent(const Node& node, Vec2 p, bool translate) {
    // The order matters. With scale (2, 1), a turn of 90 degrees and position (5, 0), the point
    // (1, 0) becomes (2, 0), then (0, 2), then (5, 2).
    Vec3 scale = node.LocalScale();
    p = Rotated({p.x * scale.x, p.y * scale.y}, node.LocalRotation().z);
    return translate ? p + Flat(node.LocalPosition()) : p;
}

// A point of `node`'s space in the frame of a body at `bodyNode`: world axes,
// origin at the body node. Positions above the body node are left out, so a
// collider's shape does not change (and is not rebuilt) as its body walks.
Vec2 InBodyFrame(const Node& node, const Node& bodyNode, Vec2 point) {
    const Node* n = &node;
    for (; n && n != &bodyNode; n = n->Parent())
        point = ToParent(*n, point, true);
    // From the body node upwards only scale and turn count. For a collider node at (1, 0) under a
    // body node at (10, 0) with scale 2, the origin becomes (1, 0) and then (2, 0); the 10 never
    // enters.
    for (; n; n = n->Parent())
        point = ToParent(*n, point, false);
    return point;
}

// Looks at all ancestors, including those above the body, because their turns also reach the
// shape. Turns that cancel each other out still count.
bool AnyTurn(const Node& node) {
    for (const Node* n = &node; n; n = n->Parent()) {
        if (n->LocalRotation().z != 0)
            return true;
    }
    return false;
}

ColliderShape InBodyFrame(const ColliderShape& local, const Node& node, const Node& bodyNode) {
    auto map = [&](Vec2 p) { return InBodyFrame(node, bodyNode, p); };
    auto mapAll = [&](const std::vector<Vec2>& points) {
        std::vector<Vec2> mapped;
        mapped.reserve(points.size());
        for (Vec2 p : points)
            mapped.push_back(map(p));
        return mapped;
    };
    return std::visit(
        Overloaded{
            [&](const BoxShape& box) -> ColliderShape {
                // Let the world refuse it with the box's own reason.
                if (!(box.size.x > 0 && box.size.y > 0))
                    return box;
                // Unturned nodes keep it a box, built as the server builds
                // its walls, so both worlds move bodies the same way.
                Vec3 scale = node.LossyScale();
                // A mirrored node has a negative scale, but a size has to stay positive: size (2,
                // 1) at scale (-3, 2) gives (6, 2). The offset goes through `map` and keeps the
                // sign.
                Vec2 magnitude{std::abs(scale.x), std::abs(scale.y)};
                // A box with its own angle stays a box only under an even scale; an uneven one
                // would skew it, and that needs the polygon below.
                if (!AnyTurn(node) && (box.angleDegrees == 0 || magnitude.x == magnitude.y)) {
                    return BoxShape{{box.size.x * magnitude.x, box.size.y * magnitude.y},
                                    map(box.offset),
                                    box.angleDegrees};
                }
                Vec2 h = box.size * 0.5f;
                PolygonShape polygon;
                for (Vec2 corner :
                     {Vec2{-h.x, -h.y}, Vec2{h.x, -h.y}, Vec2{h.x, h.y}, Vec2{-h.x, h.y}}) {
                    // The box's own angle and offset come first, then the transforms of the nodes.
                    polygon.points.push_back(map(box.offset + Rotated(corner, box.angleDegrees)));
                }
                return polygon;
            },
            [&](const CircleShape& circle) -> ColliderShape {
                Vec3 scale = node.LossyScale();
                // A circle cannot become an ellipse, so the larger scale wins: radius 0.5 at scale
                // (2, 3) gives 1.5.
                float factor = std::max(std::abs(scale.x), std::abs(scale.y));
                return CircleShape{circle.radius * factor, map(circle.offset)};
            },
            [&](const PolygonShape& polygon) -> ColliderShape {
                return PolygonShape{mapAll(polygon.points)};
            },
            [&](const EdgeChainShape& chain) -> ColliderShape {
                return EdgeChainShape{mapAll(chain.points), chain.loop};
            },
        },
        local);
}

template <typename T>
void Unlist(std::vector<T*>& list, T& item, bool walking) {
    auto it = std::find(list.begin(), list.end(), &item);
    if (it == list.end())
        return;
    // During a walk the slot is only emptied, so that the other entries keep their indices;
    // Compact drops it afterwards.
    if (walking) {
        *it = nullptr;
    } else {
        list.erase(it);
    }
}

}  // namespace

Physics2D::Physics2D() {
    // All sixteen bits are set, so no two valid layers ignore each other at first.
    _layerMasks.fill(0xFFFF);
    _world.SetTriggerListener([this](const TriggerEvent& event) { Dispatch(event); });
}

std::shared_ptr<Physics2D> Physics2D::Shared() {
    static std::shared_ptr<Physics2D> current;
    static std::uint64_t generation = 0;
    // The first call after the application generation changes starts an empty world. Components of
    // the old one keep their own pointer, which is why Collider2D::AttachedBody compares the two.
    if (!current || generation != Application::Generation()) {
        // Components of an earlier application keep theirs alive.
        current.reset(new Physics2D());
        generation = Application::Generation();
    }
    return current;
}

Physics2D& Physics2D::Current() {
    return *Shared();
}

void Physics2D::Simulate(float dt) {
    ++_walking;
    SyncBodies();
    // Refreshing can deliver exits whose callbacks enable another collider and grow the list. An
    // index survives the reallocation where an iterator would not, and rereading the size takes
    // the new collider into this pass.
    for (std::size_t i = 0; i < _colliders.size(); ++i) {
        if (_colliders[i])
            Refresh(*_colliders[i]);
    }
    --_walking;
    // Has to follow the decrement, as Compact does nothing while a walk is counted.
    Compact();
    _world.Step(dt, [this] { WriteBack(); });
}

// Changes both masks so that the rule is the same from either side. Ignoring layers 1 and 3 on
// fresh masks leaves layer 1 with 0xFFF7 and layer 3 with 0xFFFD. Existing colliders take up the
// new mask when they are next refreshed.
void Physics2D::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount) {
        Log::Warning("physics", "no collision group for layers ", layerA, " and ", layerB);
        return;
    }
    auto set = [ignore](std::uint16_t& mask, int layer) {
        auto bit = static_cast<std::uint16_t>(1u << layer);
        mask = ignore ? static_cast<std::uint16_t>(mask & ~bit)
                      : static_cast<std::uint16_t>(mask | bit);
    };
    set(_layerMasks[layerA], layerB);
    set(_layerMasks[layerB], layerA);
}

bool Physics2D::IsLayerCollisionIgnored(int layerA, int layerB) const {
    // One direction is enough, since the masks are changed in pairs. A layer out of range has an
    // empty filter and so counts as ignored.
    return (LayerFilter(layerA).mask & LayerFilter(layerB).category) == 0;
}

CollisionFilter Physics2D::LayerFilter(int layer) const {
    if (layer < 0 || layer >= kLayerCount)
        return {0, 0};
    // The category is the layer's single bit, so layer 3 gives 8; the mask holds the layers it may
    // meet.
    return {static_cast<std::uint16_t>(1u << layer), _layerMasks[layer]};
}

void Physics2D::Add(RigidBody2D& body) {
    _bodies.push_back(&body);
}
void Physics2D::Remove(RigidBody2D& body) {
    Unlist(_bodies, body, _walking > 0);
}
void Physics2D::Add(Collider2D& collider) {
    _colliders.push_back(&collider);
}
void Physics2D::Remove(Collider2D& collider) {
    Unlist(_colliders, collider, _walking > 0);
}

void Physics2D::Compact() {
    if (_walking > 0)
        return;
    std::erase(_bodies, nullptr);
    std::erase(_colliders, nullptr);
}

void Physics2D::SyncBodies() {
    for (RigidBody2D* body : _bodies) {
        if (!body)
            continue;
        Vec2 at = Flat(body->GetNode().WorldPosition());
        // `_synced` is the node position that the world already knows. A difference means that
        // something else moved the node, and its position then overrides the body's.
        if (at == body->_synced)
            continue;
        _world.SetPosition(body->_id, at);
        body->_synced = at;
    }
}

void Physics2D::WriteBack() {
    for (RigidBody2D* body : _bodies) {
        if (!body || body->_type == BodyType::Static)
            continue;
        Node& node = body->GetNode();
        Vec2 at = _world.Position(body->_id);
        Vec3 was = node.WorldPosition();
        // The world is flat, so the node keeps its own z. A body that did not move leaves its node
        // untouched.
        if (at != Flat(was))
            node.SetWorldPosition({at.x, at.y, was.z});
        // What the node reads back, so rounding in the parents' transforms
        // does not count as a move at the next sync.
        body->_synced = Flat(node.WorldPosition());
    }
}

// Picks the body to attach to, expresses the shape in that body's frame and compares both with
// what was last applied. Trigger flag and filter are changed in place; a new body or shape means
// removing the collider and adding it again. Moving the body's node alone does not rebuild it, but
// turning or scaling that node can.
void Physics2D::Refresh(Collider2D& collider) {
    Node& node = collider.GetNode();
    RigidBody2D* rigidBody = collider.AttachedBody();
    BodyId target;
    if (rigidBody) {
        target = rigidBody->_id;
    } else {
        Vec2 at = Flat(node.WorldPosition());
        // A collider without a usable rigid body gets a static body of its own, made once and then
        // moved along with the node.
        if (!_world.IsValid(collider._ownBody)) {
            collider._ownBody = _world.CreateBody({BodyType::Static, at, true});
        } else if (_world.Position(collider._ownBody) != at) {
            _world.SetPosition(collider._ownBody, at);
        }
        target = collider._ownBody;
    }
    const Node& bodyNode = rigidBody ? rigidBody->GetNode() : node;
    // The component's address travels as user data, which is how Dispatch finds its way back from
    // a world collider.
    ColliderDef def{InBodyFrame(collider.LocalShape(), node, bodyNode), collider.isTrigger,
                    LayerFilter(node.Layer()), reinterpret_cast<std::uintptr_t>(&collider)};

    if (collider._target == target && collider._applied == def.shape) {
        // Unchanged, or refused before and still the same.
        if (!_world.IsValid(collider._id))
            return;
        if (_world.IsTrigger(collider._id) != def.isTrigger) {
            _world.SetTrigger(collider._id, def.isTrigger);
        }
        if (_world.Filter(collider._id) != def.filter)
            _world.SetFilter(collider._id, def.filter);
        return;
    }

    _world.RemoveCollider(collider._id);  // its exits are delivered now
    // Detach has cleared `_physics` in that case; going on would put a collider into the world for
    // a disabled component.
    if (collider._physics.get() != this)
        return;  // a callback disabled it
    collider._id = {};
    // A rigid body has taken over, so the collider's own static body is no longer needed.
    if (rigidBody && _world.IsValid(collider._ownBody)) {
        _world.DestroyBody(collider._ownBody);
        collider._ownBody = {};
    }
    // Recorded before the attempt, so a refused shape is remembered too: it is warned about once
    // and not tried again until the shape or the body changes.
    collider._target = target;
    collider._applied = def.shape;
    auto added = _world.AddCollider(target, def);
    if (!added) {
        Log::Warning("physics", "collider of ", node.Name(), " refused: ", added.error());
        return;
    }
    collider._id = added.value();
}

void Physics2D::Dispatch(const TriggerEvent& event) {
    auto* a = reinterpret_cast<Collider2D*>(_world.UserData(event.a));
    auto* b = reinterpret_cast<Collider2D*>(_world.UserData(event.b));
    // Only colliders of our components; the world may hold others.
    auto ours = [this](Collider2D* c) {
        // Compares addresses only, so user data that belongs to something else is never
        // dereferenced.
        return c && std::find(_colliders.begin(), _colliders.end(), c) != _colliders.end();
    };
    if (!ours(a) || !ours(b))
        return;
    // Copies: a callback may replace itself. Both components stay in memory
    // for the whole dispatch, as destruction waits for the end of the frame.
    if (event.phase == TriggerPhase::Exit) {
        Collider2D::TriggerCallback exitA = a->onTriggerExit;
        if (_entering && _entering->a == event.a && _entering->b == event.b) {
            // The pair ended inside a's enter callback: b never heard of it.
            _entering->ended = true;
            if (exitA)
                exitA(*b);
            return;
        }
        Collider2D::TriggerCallback exitB = b->onTriggerExit;
        if (exitA)
            exitA(*b);
        if (exitB)
            exitB(*a);
        return;
    }
    Collider2D::TriggerCallback enterA = a->onTriggerEnter;
    Collider2D::TriggerCallback enterB = b->onTriggerEnter;
    // Lets an exit that arrives during a's callback find this pair. If a's callback disables b,
    // the nested Dispatch sets `ended` and tells only a about the exit; b's enter is then skipped
    // below, so b gets neither event.
    _entering = Entering{event.a, event.b, false};
    if (enterA)
        enterA(*b);
    bool ended = _entering->ended;
    _entering.reset();
    if (!ended && enterB)
        enterB(*a);
}

}  // namespace vexor::engine
