/*
 * Runs a Box2D world behind generation-checked ids and turns sensor contacts into enter and exit
 * events per collider pair. Shapes are validated, then built as fixtures whose user data carries
 * the packed collider id, which leads a contact back to its slot. During Step the contact
 * callbacks just count and queue; the listener is called after both Box2D passes, once positions
 * are final. Removing, disabling or destroying ends overlaps at once through the same listener, so
 * those methods may be re-entered and look their slots up again after the callbacks.
 */
#include "engine/physics/PhysicsWorld.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "common/Log.h"

namespace vexor::engine {
namespace {

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
// Box2D asserts on polygons thinner than this.
constexpr float kMinPolygonArea = 1e-5f;

// Merges the call operators of several lambdas into one object, so std::visit picks the branch by
// the type the variant holds; a shape type that no branch accepts fails to compile.
template <typename... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

b2Vec2 ToB2(Vec2 v) {
    return {v.x, v.y};
}
Vec2 FromB2(const b2Vec2& v) {
    return {v.x, v.y};
}
bool Finite(Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}
bool AllFinite(const std::vector<Vec2>& points) {
    return std::all_of(points.begin(), points.end(), Finite);
}
float DistanceSquared(Vec2 a, Vec2 b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

using Key = std::uint64_t;
using PairKey = std::pair<Key, Key>;

// Generation in the high half, index in the low: index 5 of generation 2 packs to 0x200000005. A
// reused slot therefore gets a new key, and records kept under the old one do not match it.
Key Pack(ColliderId id) {
    return (static_cast<Key>(id.generation) << 32) | id.index;
}
ColliderId Unpack(Key key) {
    return {static_cast<std::uint32_t>(key), static_cast<std::uint32_t>(key >> 32)};
}
// Puts the smaller key first, so a pair finds the same entry in contactCounts and overlapping
// whichever collider Box2D reports as A.
PairKey MakePair(Key a, Key b) {
    return a < b ? PairKey{a, b} : PairKey{b, a};
}

Status Validate(const BoxShape& box) {
    // Has to precede the sign test below: NaN <= 0 is false, so a NaN size would pass it.
    if (!Finite(box.size) || !Finite(box.offset) || !std::isfinite(box.angleDegrees)) {
        return Status::Fail("box has a non-finite value");
    }
    if (box.size.x <= 0 || box.size.y <= 0)
        return Status::Fail("box size must be positive");
    return Status::Ok();
}

Status Validate(const CircleShape& circle) {
    if (!std::isfinite(circle.radius) || !Finite(circle.offset)) {
        return Status::Fail("circle has a non-finite value");
    }
    if (circle.radius <= 0)
        return Status::Fail("circle radius must be positive");
    return Status::Ok();
}

// Tries each triple of points and halves the cross product of two sides: (0,0), (2,0), (0,1) gives
// u = (2,0), v = (0,1) and area 1. The cost is cubic, which is fine because Validate has capped
// the point count first. Fewer than three points give 0.
float LargestTriangleArea(const std::vector<Vec2>& p) {
    float largest = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        for (std::size_t j = i + 1; j < p.size(); ++j) {
            for (std::size_t k = j + 1; k < p.size(); ++k) {
                Vec2 u = p[j] - p[i];
                Vec2 v = p[k] - p[i];
                largest = std::max(largest, std::abs(u.x * v.y - u.y * v.x) / 2);
            }
        }
    }
    return largest;
}

Status Validate(const PolygonShape& polygon) {
    const auto& points = polygon.points;
    if (points.size() < 3 || points.size() > b2_maxPolygonVertices) {
        return Status::Fail("polygon needs 3 to " + std::to_string(b2_maxPolygonVertices) +
                            " points, has " + std::to_string(points.size()));
    }
    if (!AllFinite(points))
        return Status::Fail("polygon has a non-finite point");
    for (std::size_t i = 0; i < points.size(); ++i) {
        for (std::size_t j = i + 1; j < points.size(); ++j) {
            // Box2D welds vertices that nearly coincide when it builds the hull, which could leave
            // fewer than three. Squared distances are compared to avoid a square root.
            if (DistanceSquared(points[i], points[j]) <= b2_linearSlop * b2_linearSlop) {
                return Status::Fail("polygon has points closer than the physics slop");
            }
        }
    }
    // Every triangle lies inside the hull, so this bounds the hull's area.
    if (LargestTriangleArea(points) < kMinPolygonArea) {
        return Status::Fail("polygon is degenerate (its points are collinear)");
    }
    return Status::Ok();
}

Status Validate(const EdgeChainShape& chain) {
    const auto& points = chain.points;
    std::size_t needed = chain.loop ? 3 : 2;
    if (points.size() < needed) {
        return Status::Fail("edge chain needs at least " + std::to_string(needed) + " points");
    }
    if (!AllFinite(points))
        return Status::Fail("edge chain has a non-finite point");
    // An open chain of 4 points has 3 segments; a loop has 4, the modulo below joining point 3 to
    // point 0. The size check above keeps the subtraction from wrapping on an empty list.
    std::size_t segments = chain.loop ? points.size() : points.size() - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        if (DistanceSquared(points[i], points[(i + 1) % points.size()]) <=
            b2_linearSlop * b2_linearSlop) {
            return Status::Fail("edge chain has a segment shorter than the physics slop");
        }
    }
    return Status::Ok();
}

Status Validate(const ColliderShape& shape) {
    return std::visit([](const auto& s) { return Validate(s); }, shape);
}

// Box2D chains collide on one side only; a second chain through the same
// points in reverse order covers the other side (and keeps the smooth
// joints that separate edges would lose).
void AddChain(std::vector<b2Vec2> points, bool loop, b2Body& body, b2FixtureDef& fixture,
              std::vector<b2Fixture*>& out) {
    for (int pass = 0; pass < 2; ++pass) {
        b2ChainShape shape;
        int count = static_cast<int>(points.size());
        if (loop) {
            shape.CreateLoop(points.data(), count);
        } else {
            // Ghost vertices extend the end segments in a straight line: for points (0,0) and
            // (1,0), before is (-1,0) and after is (2,0). They must be worked out in each pass,
            // since the reversal swaps the ends.
            b2Vec2 before = points[0] + (points[0] - points[1]);
            b2Vec2 after = points[count - 1] + (points[count - 1] - points[count - 2]);
            shape.CreateChain(points.data(), count, before, after);
        }
        // CreateFixture clones the shape, so the local one may go out of scope after each pass.
        fixture.shape = &shape;
        out.push_back(body.CreateFixture(&fixture));
        std::reverse(points.begin(), points.end());
    }
}

// Returns one fixture for a box, circle or polygon and two for an edge chain, all with the same
// key, filter and sensor flag. Expects a shape that passed Validate, as Box2D asserts on bad
// geometry.
std::vector<b2Fixture*> MakeFixtures(b2Body& body, const ColliderDef& def, Key key) {
    b2FixtureDef fixture;
    fixture.friction = 0;
    fixture.restitution = 0;
    // Gives a dynamic body a mass equal to the area of its fixtures; edge chains have no area and
    // add none.
    fixture.density = 1;
    fixture.isSensor = def.isTrigger;
    fixture.filter.categoryBits = def.filter.category;
    fixture.filter.maskBits = def.filter.mask;
    fixture.userData.pointer = static_cast<uintptr_t>(key);

    std::vector<b2Fixture*> fixtures;
    auto single = [&](const b2Shape& shape) {
        fixture.shape = &shape;
        fixtures.push_back(body.CreateFixture(&fixture));
    };
    std::visit(Overloaded{
                   [&](const BoxShape& box) {
                       b2PolygonShape shape;
                       // SetAsBox takes half extents and radians: a size of (2, 1) reaches 1 and
                       // 0.5 from its centre, and 90 degrees becomes about 1.571.
                       shape.SetAsBox(box.size.x / 2, box.size.y / 2, ToB2(box.offset),
                                      box.angleDegrees * kDegreesToRadians);
                       single(shape);
                   },
                   [&](const CircleShape& circle) {
                       b2CircleShape shape;
                       shape.m_radius = circle.radius;
                       shape.m_p = ToB2(circle.offset);
                       single(shape);
                   },
                   [&](const PolygonShape& polygon) {
                       std::vector<b2Vec2> points;
                       for (Vec2 p : polygon.points)
                           points.push_back(ToB2(p));
                       b2PolygonShape shape;
                       shape.Set(points.data(), static_cast<int>(points.size()));
                       single(shape);
                   },
                   [&](const EdgeChainShape& chain) {
                       std::vector<b2Vec2> points;
                       for (Vec2 p : chain.points)
                           points.push_back(ToB2(p));
                       AddChain(std::move(points), chain.loop, body, fixture, fixtures);
                   },
               },
               def.shape);
    return fixtures;
}

b2BodyType ToB2(BodyType type) {
    switch (type) {
        case BodyType::Static:
            return b2_staticBody;
        case BodyType::Kinematic:
            return b2_kinematicBody;
        case BodyType::Dynamic:
            return b2_dynamicBody;
    }
    return b2_staticBody;
}

}  // namespace

// Holds the slot tables and listens to the Box2D world's contacts. Slot pointers point into
// vectors that grow when bodies or colliders are created, so one must not be kept across Deliver,
// whose callback may do just that.
struct PhysicsWorld::Impl final : b2ContactListener {
    struct BodySlot {
        // Null marks a free slot. The generation outlives the occupant and rises on reuse: once
        // slot 3 is reused at generation 2, an id holding generation 1 no longer resolves.
        b2Body* body = nullptr;
        std::uint32_t generation = 0;
        BodyType type = BodyType::Static;
        std::vector<ColliderId> colliders;
    };
    struct ColliderSlot {
        bool live = false;
        std::uint32_t generation = 0;
        BodyId body;
        ColliderDef def;
        bool enabled = true;
        // Owned by Box2D. Empty while the collider is disabled; the def is kept so that they can
        // be built again.
        std::vector<b2Fixture*> fixtures;
    };

    explicit Impl(PhysicsSettings s) : settings(s), world(ToB2(s.gravity)) {
        world.SetContactListener(this);
        // Bodies are moved by setting velocities and positions every step;
        // a sleeping body would miss trigger overlaps after a teleport.
        world.SetAllowSleeping(false);
    }

    // Members are destroyed in reverse order, so the maps and the queue go before the world;
    // detaching first leaves it no listener whose state is gone.
    ~Impl() override { world.SetContactListener(nullptr); }

    BodySlot* Find(BodyId id) {
        if (id.index >= bodies.size())
            return nullptr;
        BodySlot& slot = bodies[id.index];
        return slot.body && slot.generation == id.generation ? &slot : nullptr;
    }

    ColliderSlot* Find(ColliderId id) {
        if (id.index >= colliders.size())
            return nullptr;
        ColliderSlot& slot = colliders[id.index];
        return slot.live && slot.generation == id.generation ? &slot : nullptr;
    }

    bool IsLive(ColliderId id) {
        ColliderSlot* collider = Find(id);
        if (!collider || !collider->enabled)
            return false;
        BodySlot* body = Find(collider->body);
        return body && body->body->IsEnabled();
    }

    // The end callbacks this causes are ignored outside a step, so EndOverlaps has to run first to
    // drop the pair's counts and tell its exits.
    void DestroyFixtures(ColliderSlot& collider) {
        if (BodySlot* body = Find(collider.body)) {
            for (b2Fixture* fixture : collider.fixtures)
                body->body->DestroyFixture(fixture);
        }
        collider.fixtures.clear();
    }

    // A live collider's body is always valid: colliders go with their body.
    void CreateFixtures(ColliderId id, ColliderSlot& collider) {
        if (BodySlot* body = Find(collider.body)) {
            collider.fixtures = MakeFixtures(*body->body, collider.def, Pack(id));
        }
    }

    // Ends every overlap of the collider now, telling the listener while the
    // collider is still valid; Box2D's own end callbacks for the contacts it
    // then destroys arrive outside a step and are ignored.
    void EndOverlaps(ColliderId id) {
        Key key = Pack(id);
        auto involves = [key](const PairKey& pair) {
            return pair.first == key || pair.second == key;
        };
        // A leftover count would hide the next enter: if it stayed at 2, the first new contact
        // would make it 3, and BeginContact queues an enter at 1.
        std::erase_if(contactCounts, [&](const auto& entry) { return involves(entry.first); });
        // The pairs leave the set before the first callback, which may itself remove colliders and
        // come back here; that inner call then neither breaks this walk nor repeats an exit.
        std::vector<PairKey> ended;
        for (auto it = overlapping.begin(); it != overlapping.end();) {
            if (involves(*it)) {
                ended.push_back(*it);
                it = overlapping.erase(it);
            } else {
                ++it;
            }
        }
        for (const PairKey& pair : ended) {
            Deliver({TriggerPhase::Exit, Unpack(pair.first), Unpack(pair.second)});
        }
    }

    void EndBodyOverlaps(BodyId id) {
        BodySlot* body = Find(id);
        if (!body)
            return;
        // A copy, because a callback may change the body's collider list or destroy the body. An
        // id that goes stale meanwhile simply matches no pair.
        std::vector<ColliderId> ids = body->colliders;
        for (ColliderId collider : ids)
            EndOverlaps(collider);
    }

    void Deliver(const TriggerEvent& event) {
        if (!listener)
            return;
        // A copy, so a callback may replace the listener.
        TriggerListener call = listener;
        // Step refuses to run while this is above zero. It is a count and not a flag because a
        // callback that removes a collider delivers further exits from inside this call.
        ++callbackDepth;
        call(event);
        --callbackDepth;
    }

    void DeliverPending() {
        for (std::size_t i = 0; i < pending.size(); ++i) {
            TriggerEvent event = pending[i];
            PairKey pair = MakePair(Pack(event.a), Pack(event.b));
            if (event.phase == TriggerPhase::Enter) {
                // An earlier callback in this loop may have removed or disabled either side. The
                // pair then stays out of overlapping, so its queued exit is dropped as well.
                if (!IsLive(event.a) || !IsLive(event.b))
                    continue;
                // Recorded before the callback, so if that removes a collider, EndOverlaps finds
                // the pair and sends the exit. Repeats stop here: when a callback turns a collider
                // off and on before its queued enter is told, the rebuilt fixtures raise a second
                // enter in the next step.
                if (!overlapping.insert(pair).second)
                    continue;
            } else if (overlapping.erase(pair) == 0) {
                // Either EndOverlaps has told this exit already or the enter was never told.
                continue;
            }
            Deliver(event);
        }
        pending.clear();
    }

    static bool IsTriggerContact(const b2Contact& contact) {
        return contact.GetFixtureA()->IsSensor() || contact.GetFixtureB()->IsSensor();
    }

    static PairKey ContactPair(b2Contact& contact) {
        return MakePair(static_cast<Key>(contact.GetFixtureA()->GetUserData().pointer),
                        static_cast<Key>(contact.GetFixtureB()->GetUserData().pointer));
    }

    // Called by Box2D in the middle of its step, when bodies and fixtures may not be created or
    // destroyed, so it queues the event instead of calling the listener. A new pair's count starts
    // at 0: with three touching fixtures the first queues the enter and the others raise the count
    // to 3, and EndContact queues the exit once all three have ended.
    void BeginContact(b2Contact* contact) override {
        if (!stepping || !IsTriggerContact(*contact))
            return;
        PairKey pair = ContactPair(*contact);
        if (pair.first == pair.second)
            return;
        // A collider may touch another through several fixtures or chain edges.
        if (++contactCounts[pair] == 1) {
            pending.push_back({TriggerPhase::Enter, Unpack(pair.first), Unpack(pair.second)});
        }
    }

    void EndContact(b2Contact* contact) override {
        if (!stepping || !IsTriggerContact(*contact))
            return;
        auto it = contactCounts.find(ContactPair(*contact));
        if (it == contactCounts.end())
            return;
        if (--it->second == 0) {
            pending.push_back(
                {TriggerPhase::Exit, Unpack(it->first.first), Unpack(it->first.second)});
            // Comes after the event, which is built from this entry's key. With the entry gone,
            // the next touch counts from 1 again.
            contactCounts.erase(it);
        }
    }

    PhysicsSettings settings;
    b2World world;
    std::vector<BodySlot> bodies;
    std::vector<std::uint32_t> freeBodies;
    std::vector<ColliderSlot> colliders;
    std::vector<std::uint32_t> freeColliders;
    TriggerListener listener;
    // Touching Box2D contacts per collider pair, as seen during steps.
    std::map<PairKey, int> contactCounts;
    // Pairs the listener was told entered and not yet exited.
    std::set<PairKey> overlapping;
    std::vector<TriggerEvent> pending;
    std::vector<b2Body*> resting;  // during a step, the bodies it found at rest
    bool stepping = false;
    int callbackDepth = 0;
};

PhysicsWorld::PhysicsWorld(PhysicsSettings settings) : _impl(std::make_unique<Impl>(settings)) {}

PhysicsWorld::~PhysicsWorld() = default;

BodyId PhysicsWorld::CreateBody(const BodyDef& def) {
    b2BodyDef b2def;
    b2def.type = ToB2(def.type);
    b2def.position = Finite(def.position) ? ToB2(def.position) : b2Vec2(0, 0);
    // Contacts cannot turn the body, in keeping with SetPosition, which puts the angle at 0.
    b2def.fixedRotation = true;
    b2def.enabled = def.enabled;

    std::uint32_t index;
    if (_impl->freeBodies.empty()) {
        index = static_cast<std::uint32_t>(_impl->bodies.size());
        _impl->bodies.emplace_back();
    } else {
        index = _impl->freeBodies.back();
        _impl->freeBodies.pop_back();
    }
    // Taken after the table may have grown, since growth moves the slots.
    Impl::BodySlot& slot = _impl->bodies[index];
    slot.body = _impl->world.CreateBody(&b2def);
    slot.type = def.type;
    ++slot.generation;
    return {index, slot.generation};
}

// The exits go out first, while the ids still resolve for the callbacks. These may destroy the
// body or create others, so the slot is looked up afterwards.
void PhysicsWorld::DestroyBody(BodyId id) {
    _impl->EndBodyOverlaps(id);
    Impl::BodySlot* body = _impl->Find(id);
    if (!body)
        return;  // a trigger callback destroyed it already
    for (ColliderId collider : body->colliders) {
        // Indexed without a generation check, which holds because RemoveCollider takes a collider
        // off its body's list before freeing the slot.
        Impl::ColliderSlot& slot = _impl->colliders[collider.index];
        slot.live = false;
        // Just forgets the pointers; DestroyBody below frees the fixtures along with the body.
        slot.fixtures.clear();
        slot.def = {};
        _impl->freeColliders.push_back(collider.index);
    }
    body->colliders.clear();
    _impl->world.DestroyBody(body->body);
    body->body = nullptr;
    _impl->freeBodies.push_back(id.index);
}

bool PhysicsWorld::IsValid(BodyId body) const {
    return _impl->Find(body) != nullptr;
}

BodyType PhysicsWorld::Type(BodyId id) const {
    Impl::BodySlot* body = _impl->Find(id);
    return body ? body->type : BodyType::Static;
}

Vec2 PhysicsWorld::Position(BodyId id) const {
    Impl::BodySlot* body = _impl->Find(id);
    return body ? FromB2(body->body->GetPosition()) : Vec2{};
}

void PhysicsWorld::SetPosition(BodyId id, Vec2 position) {
    Impl::BodySlot* body = _impl->Find(id);
    if (!body)
        return;
    if (!Finite(position)) {
        Log::Warning("physics", "ignored a non-finite body position");
        return;
    }
    // A teleport: nothing on the way is hit and the velocity stays as it was.
    body->body->SetTransform(ToB2(position), 0);
}

Vec2 PhysicsWorld::Velocity(BodyId id) const {
    Impl::BodySlot* body = _impl->Find(id);
    return body ? FromB2(body->body->GetLinearVelocity()) : Vec2{};
}

void PhysicsWorld::SetVelocity(BodyId id, Vec2 velocity) {
    Impl::BodySlot* body = _impl->Find(id);
    if (!body)
        return;
    if (!Finite(velocity)) {
        Log::Warning("physics", "ignored a non-finite body velocity");
        return;
    }
    // Box2D ignores this for static bodies.
    body->body->SetLinearVelocity(ToB2(velocity));
}

bool PhysicsWorld::IsEnabled(BodyId id) const {
    Impl::BodySlot* body = _impl->Find(id);
    return body && body->body->IsEnabled();
}

bool PhysicsWorld::IsAwake(BodyId id) const {
    Impl::BodySlot* body = _impl->Find(id);
    return body && body->body->IsAwake();
}

void PhysicsWorld::SetAwake(BodyId id, bool awake) {
    if (Impl::BodySlot* body = _impl->Find(id))
        body->body->SetAwake(awake);
}

void PhysicsWorld::SetEnabled(BodyId id, bool enabled) {
    // Disabling a body destroys its contacts outside a step, where EndContact ignores them, so the
    // exits are told here. Enabling needs no counterpart: the next step finds the contacts anew.
    if (!enabled)
        _impl->EndBodyOverlaps(id);
    if (Impl::BodySlot* body = _impl->Find(id))
        body->body->SetEnabled(enabled);
}

Result<ColliderId> PhysicsWorld::AddCollider(BodyId bodyId, const ColliderDef& def) {
    Impl::BodySlot* body = _impl->Find(bodyId);
    if (!body)
        return Result<ColliderId>::Fail("collider added to a destroyed body");
    // Both checks come before a slot is taken, so a failed call leaves the world unchanged.
    if (Status valid = Validate(def.shape); !valid)
        return Result<ColliderId>::Fail(valid.error());

    std::uint32_t index;
    if (_impl->freeColliders.empty()) {
        index = static_cast<std::uint32_t>(_impl->colliders.size());
        _impl->colliders.emplace_back();
    } else {
        index = _impl->freeColliders.back();
        _impl->freeColliders.pop_back();
    }
    Impl::ColliderSlot& slot = _impl->colliders[index];
    slot.live = true;
    ++slot.generation;
    slot.body = bodyId;
    slot.def = def;
    slot.enabled = true;
    ColliderId id{index, slot.generation};
    _impl->CreateFixtures(id, slot);
    body->colliders.push_back(id);
    return Result<ColliderId>::Ok(id);
}

void PhysicsWorld::RemoveCollider(ColliderId id) {
    _impl->EndOverlaps(id);
    Impl::ColliderSlot* collider = _impl->Find(id);
    if (!collider)
        return;
    _impl->DestroyFixtures(*collider);
    // Needed for DestroyBody, which frees each slot on this list unchecked: a leftover entry would
    // put the index on the free list twice and hand one slot to two colliders.
    if (Impl::BodySlot* body = _impl->Find(collider->body))
        std::erase(body->colliders, id);
    collider->live = false;
    collider->def = {};
    _impl->freeColliders.push_back(id.index);
}

bool PhysicsWorld::IsValid(ColliderId collider) const {
    return _impl->Find(collider) != nullptr;
}

BodyId PhysicsWorld::BodyOf(ColliderId id) const {
    Impl::ColliderSlot* collider = _impl->Find(id);
    return collider ? collider->body : BodyId{};
}

std::uintptr_t PhysicsWorld::UserData(ColliderId id) const {
    Impl::ColliderSlot* collider = _impl->Find(id);
    return collider ? collider->def.userData : 0;
}

bool PhysicsWorld::IsColliderEnabled(ColliderId id) const {
    Impl::ColliderSlot* collider = _impl->Find(id);
    return collider && collider->enabled;
}

void PhysicsWorld::SetColliderEnabled(ColliderId id, bool enabled) {
    Impl::ColliderSlot* collider = _impl->Find(id);
    // Enabling twice would build a second set of fixtures and lose the pointers to the first,
    // which would go on colliding.
    if (!collider || collider->enabled == enabled)
        return;
    if (enabled) {
        collider->enabled = true;
        _impl->CreateFixtures(id, *collider);
        return;
    }
    _impl->EndOverlaps(id);
    collider = _impl->Find(id);
    // The exit callbacks may have removed or disabled the collider themselves.
    if (!collider || !collider->enabled)
        return;
    collider->enabled = false;
    _impl->DestroyFixtures(*collider);
}

bool PhysicsWorld::IsTrigger(ColliderId id) const {
    Impl::ColliderSlot* collider = _impl->Find(id);
    return collider && collider->def.isTrigger;
}

void PhysicsWorld::SetTrigger(ColliderId id, bool isTrigger) {
    Impl::ColliderSlot* collider = _impl->Find(id);
    if (!collider || collider->def.isTrigger == isTrigger)
        return;
    // Set before any callback runs, so fixtures rebuilt from inside one already have the new kind.
    // A disabled collider stops here and picks it up when enabled.
    collider->def.isTrigger = isTrigger;
    if (!collider->enabled)
        return;
    // Overlaps found as one kind of collider do not carry over to the other.
    _impl->EndOverlaps(id);
    collider = _impl->Find(id);
    if (!collider || !collider->enabled)
        return;
    // Destroying the fixtures drops their contacts too, so the next step reports what still
    // touches as new.
    _impl->DestroyFixtures(*collider);
    _impl->CreateFixtures(id, *collider);
}

CollisionFilter PhysicsWorld::Filter(ColliderId id) const {
    Impl::ColliderSlot* collider = _impl->Find(id);
    return collider ? collider->def.filter : CollisionFilter{};
}

// Sends no exits itself. Box2D filters the existing contacts again in the next step, and those no
// longer allowed end through EndContact like any other. A disabled collider has no fixtures to
// update and uses the stored filter once enabled.
void PhysicsWorld::SetFilter(ColliderId id, CollisionFilter filter) {
    Impl::ColliderSlot* collider = _impl->Find(id);
    if (!collider)
        return;
    collider->def.filter = filter;
    b2Filter data;
    data.categoryBits = filter.category;
    data.maskBits = filter.mask;
    for (b2Fixture* fixture : collider->fixtures)
        fixture->SetFilterData(data);
    // A same-place transform makes Box2D look for new pairs at the start of
    // the next step, so a newly allowed overlap is not a step late.
    if (Impl::BodySlot* body = _impl->Find(collider->body); body && !collider->fixtures.empty()) {
        body->body->SetTransform(body->body->GetPosition(), body->body->GetAngle());
    }
}

// Overlaps already under way are not announced to the new listener, though it does hear their
// exits.
void PhysicsWorld::SetTriggerListener(TriggerListener listener) {
    _impl->listener = std::move(listener);
}

void PhysicsWorld::Step(float dt, const std::function<void()>& afterMove) {
    // A nested step would add to the event queue while DeliverPending is still walking it.
    if (_impl->stepping || _impl->callbackDepth > 0) {
        Log::Error("physics", "Step called from a trigger callback; ignored");
        return;
    }
    // Such a step does nothing at all: afterMove is not called and no events are delivered.
    if (!std::isfinite(dt) || dt <= 0)
        return;
    // Opens the contact callbacks for both passes below, so that contacts starting or ending in
    // either are counted.
    _impl->stepping = true;
    _impl->world.Step(dt, _impl->settings.velocityIterations, _impl->settings.positionIterations);
    // Box2D updates contacts before it moves the bodies; an empty step brings
    // them up to the positions just reached, so the events describe where the
    // bodies are now rather than where they were. Bodies at rest take part in
    // it too (an empty step moves nothing), so overlaps still begin and end
    // where they rest; they go back to rest after.
    std::vector<b2Body*>& resting = _impl->resting;
    resting.clear();
    for (b2Body* body = _impl->world.GetBodyList(); body; body = body->GetNext()) {
        if (body->GetType() != b2_staticBody && body->IsEnabled() && !body->IsAwake()) {
            body->SetAwake(true);
            resting.push_back(body);
        }
    }
    _impl->world.Step(0, _impl->settings.velocityIterations, _impl->settings.positionIterations);
    // The pointers are still good: the contact callbacks just queue, so no caller's code has run
    // since they were gathered.
    for (b2Body* body : resting)
        body->SetAwake(false);
    resting.clear();
    _impl->stepping = false;
    // Runs before the events, so the listener sees whatever the caller updated from the new
    // positions. Stepping is already off, so bodies may be changed here, but the raised depth
    // makes a nested Step fail.
    if (afterMove) {
        ++_impl->callbackDepth;
        afterMove();
        --_impl->callbackDepth;
    }
    _impl->DeliverPending();
}

}  // namespace vexor::engine
