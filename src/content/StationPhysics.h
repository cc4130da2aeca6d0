#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "content/ContentError.h"
#include "content/StationMap.h"
#include "engine/physics/PhysicsWorld.h"

namespace vexor::content {

// Collision layers of the station; a collider's category is 1 << layer, so
// scene nodes on these layers and colliders made here agree.
namespace layers {
inline constexpr int kWalls = 8;           // walls and obstacles
inline constexpr int kBoundary = 9;        // the station outline
inline constexpr int kDoors = 10;          // sabotage doors, solid while closed
inline constexpr int kLobbyBlockers = 11;  // solid until the game starts
inline constexpr int kPlayers = 12;        // living avatars
inline constexpr int kGhosts = 13;         // dead avatars
}  // namespace layers

// Who meets whom: avatars never meet each other; living ones meet walls,
// the outline, closed doors and active lobby blockers; ghosts meet only the
// outline.
engine::CollisionFilter StationFilter(int layer);

// An avatar's body in the station world: the map's avatar box at the feet.
struct AvatarBody {
    engine::BodyId body;
    engine::ColliderId collider;
};

// The map's solid geometry in a PhysicsWorld, as one static body: the
// boundary and walls of every group, the door sets (open until a door
// sabotage closes them) and the lobby blockers (active until the game
// starts). The client and the server both build it from the same map so
// their avatars move against the same walls. The world must outlive it.
class StationPhysics {
  public:
    static ContentResult<StationPhysics> Build(engine::PhysicsWorld& world, const StationMap& map);

    // Closes or opens the doors of one door sabotage; unknown names are ignored.
    void SetDoorsClosed(std::string_view sabotage, bool closed);
    bool DoorsClosed(std::string_view sabotage) const;
    void SetLobbyBlockersActive(bool active);
    bool LobbyBlockersActive() const { return _lobbyBlockersActive; }

    // A dynamic body for an avatar standing at position.
    AvatarBody CreateAvatar(Vec2 position) const;
    // Ghosts pass through walls and doors but stay inside the station.
    void SetGhost(const AvatarBody& avatar, bool ghost) const;

    engine::BodyId Body() const { return _body; }

  private:
    struct DoorSetColliders {
        std::vector<engine::ColliderId> colliders;
        bool closed = false;
    };

    StationPhysics(engine::PhysicsWorld& world, const AvatarShape& avatar)
        : _world(&world), _avatar(avatar) {}

    engine::PhysicsWorld* _world;
    AvatarShape _avatar;
    engine::BodyId _body;
    std::map<std::string, DoorSetColliders, std::less<>> _doors;
    std::vector<engine::ColliderId> _lobbyBlockers;
    bool _lobbyBlockersActive = true;
};

}  // namespace vexor::content
