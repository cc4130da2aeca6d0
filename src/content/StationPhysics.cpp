/*
 * Puts the station map into a physics world and controls which shapes are solid for whom. Build
 * adds the boundaries, walls, doors and lobby blockers to one static body and keeps the collider
 * IDs of doors and blockers, so that SetDoorsClosed and SetLobbyBlockersActive can switch them
 * later without rebuilding. CreateAvatar adds dynamic bodies to the same world, and StationFilter
 * supplies the collision rules for both. The world given to Build must outlive the StationPhysics,
 * which keeps using it.
 */
#include "content/StationPhysics.h"

#include "common/Log.h"
#include "content/StationContent.h"

namespace vexor::content {

namespace {

using engine::BoxShape;
using engine::ColliderDef;
using engine::ColliderId;
using engine::CollisionFilter;
using engine::EdgeChainShape;

// The mask has 16 bits, so a layer must lie between 0 and 15: layer 3 gives 8, while the cast
// would cut layer 16 down to 0.
constexpr std::uint16_t Bit(int layer) {
    return static_cast<std::uint16_t>(1u << layer);
}

constexpr std::uint16_t kLivingMeets = Bit(layers::kWalls) | Bit(layers::kBoundary) |
                                       Bit(layers::kDoors) | Bit(layers::kLobbyBlockers);

// Adds colliders to the station body, keeping the path of the first failure.
class Builder {
  public:
    Builder(engine::PhysicsWorld& world, engine::BodyId body) : _world(world), _body(body) {}

    // A refused shape yields a default ID and the build goes on, so callers check Failed once at
    // the end. Later refusals leave the first error in place.
    ColliderId Add(engine::ColliderShape shape, int layer, const std::string& path) {
        auto added = _world.AddCollider(
            _body, ColliderDef{std::move(shape), false, StationFilter(layer), 0});
        if (!added) {
            if (!_failed)
                _error = {kStationMapFile, path,
                          "the physics world refused this shape: " + added.error()};
            _failed = true;
            return {};
        }
        return added.value();
    }
    ColliderId AddBox(const Box& box, int layer, const std::string& path) {
        return Add(BoxShape(box.size, box.center), layer, path);
    }

    bool Failed() const { return _failed; }
    const ContentError& Error() const { return _error; }

  private:
    engine::PhysicsWorld& _world;
    engine::BodyId _body;
    bool _failed = false;
    ContentError _error;
};

// Nested calls build the path of an entry in the map file, such as "/doorSets/1/doors/0".
std::string Index(std::string_view list, size_t i) {
    return std::string(list) + "/" + std::to_string(i);
}

}  // namespace

// Each pair is stated from both sides, and the two must be changed together: walls, doors and
// blockers name the players, and kLivingMeets names them in return. Ghosts meet the boundary
// alone, and no avatar layer names another, so avatars do not block each other. An unlisted layer
// meets nothing.
CollisionFilter StationFilter(int layer) {
    switch (layer) {
        case layers::kBoundary:
            return {Bit(layer),
                    static_cast<std::uint16_t>(Bit(layers::kPlayers) | Bit(layers::kGhosts))};
        case layers::kWalls:
        case layers::kDoors:
        case layers::kLobbyBlockers:
            return {Bit(layer), Bit(layers::kPlayers)};
        case layers::kPlayers:
            return {Bit(layer), kLivingMeets};
        case layers::kGhosts:
            return {Bit(layer), Bit(layers::kBoundary)};
        default:
            return {Bit(layer), 0};
    }
}

ContentResult<StationPhysics> StationPhysics::Build(engine::PhysicsWorld& world,
                                                    const StationMap& map) {
    StationPhysics station(world, map.avatar);
    // With the body at the origin, map coordinates can be used unchanged as positions on the body.
    station._body = world.CreateBody({engine::BodyType::Static, {0, 0}, true});
    Builder builder(world, station._body);
    for (size_t g = 0; g < map.wallGroups.size(); ++g) {
        const WallGroup& group = map.wallGroups[g];
        std::string path = Index("/wallGroups", g);
        builder.Add(EdgeChainShape{group.boundary, false}, layers::kBoundary, path + "/boundary");
        for (size_t w = 0; w < group.walls.size(); ++w) {
            builder.AddBox(group.walls[w].box, layers::kWalls, Index(path + "/walls", w));
        }
    }
    for (size_t s = 0; s < map.doorSets.size(); ++s) {
        // The entry is created even for a set without doors, so its closed state can still be
        // stored and queried.
        auto& doors = station._doors[map.doorSets[s].sabotage];
        for (size_t d = 0; d < map.doorSets[s].doors.size(); ++d) {
            ColliderId door = builder.AddBox(map.doorSets[s].doors[d].box, layers::kDoors,
                                             Index(Index("/doorSets", s) + "/doors", d));
            world.SetColliderEnabled(door, false);  // doors stand open until sabotaged
            doors.colliders.push_back(door);
        }
    }
    for (size_t b = 0; b < map.lobbyBlockers.size(); ++b) {
        // Unlike the doors, the blockers are not disabled after being added.
        station._lobbyBlockers.push_back(builder.AddBox(
            map.lobbyBlockers[b].box, layers::kLobbyBlockers, Index("/lobbyBlockers", b)));
    }
    // Destroying the body keeps a refused map from leaving a half-built station in the caller's
    // world.
    if (builder.Failed()) {
        world.DestroyBody(station._body);
        return builder.Error();
    }
    return station;
}

// A name without a door set is ignored. The state is stored beside the colliders, so DoorsClosed
// answers without asking the world; it reports unknown names as open.
void StationPhysics::SetDoorsClosed(std::string_view sabotage, bool closed) {
    auto it = _doors.find(sabotage);
    if (it == _doors.end())
        return;
    it->second.closed = closed;
    for (ColliderId door : it->second.colliders)
        _world->SetColliderEnabled(door, closed);
}

bool StationPhysics::DoorsClosed(std::string_view sabotage) const {
    auto it = _doors.find(sabotage);
    return it != _doors.end() && it->second.closed;
}

void StationPhysics::SetLobbyBlockersActive(bool active) {
    _lobbyBlockersActive = active;
    for (ColliderId blocker : _lobbyBlockers)
        _world->SetColliderEnabled(blocker, active);
}

// The new avatar is not recorded here, so the caller must keep the returned IDs. It starts with
// the filter of a living player. If its collider is refused, the error is logged and the body is
// returned with a default collider ID.
AvatarBody StationPhysics::CreateAvatar(Vec2 position) const {
    AvatarBody avatar;
    avatar.body = _world->CreateBody({engine::BodyType::Dynamic, position, true});
    auto collider = _world->AddCollider(
        avatar.body, ColliderDef{BoxShape(_avatar.colliderSize, _avatar.colliderOffset), false,
                                 StationFilter(layers::kPlayers), 0});
    if (collider) {
        avatar.collider = collider.value();
    } else {
        Log::Error("content", "the avatar collider was refused: ", collider.error());
    }
    return avatar;
}

// Only the filter changes; body and collider stay the same, so the switch works in both
// directions.
void StationPhysics::SetGhost(const AvatarBody& avatar, bool ghost) const {
    _world->SetFilter(avatar.collider, StationFilter(ghost ? layers::kGhosts : layers::kPlayers));
}

}  // namespace vexor::content
