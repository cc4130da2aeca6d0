#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "content/StationPhysics.h"
#include "engine/physics/PhysicsWorld.h"
#include "server/game/Movement.h"

namespace vexor::server::game {

// Movement against the station's walls: one physics world per room, built
// from the same map, avatar box and step as the client's, so the client's
// prediction and the server agree. Avatars never collide with each other, so
// each is an island of its own: one world step moves every avatar of a batch
// as a step of it alone would, and the avatars outside the batch rest so a
// step leaves them exactly where they are.
class StationMovement final : public Movement {
  public:
    // Nothing, with the reason in `error`, when the map's geometry is refused.
    static std::unique_ptr<StationMovement> Create(const content::StationMap& map,
                                                   std::string& error);

    void Place(uint8_t number, Vec2 position) override;
    void Remove(uint8_t number) override;
    void StepAll(std::span<Move> moves) override;
    void SetGhost(uint8_t number, bool ghost) override;
    void SetLobbyBlockers(bool active) override;
    void SetDoorsClosed(std::string_view doorSet, bool closed) override;

  private:
    StationMovement() = default;

    engine::PhysicsWorld _world;
    std::optional<content::StationPhysics> _station;
    std::map<uint8_t, content::AvatarBody> _avatars;
};

}  // namespace vexor::server::game
