#pragma once

#include <optional>
#include <string>

#include "content/StationMap.h"
#include "content/StationPhysics.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace vexor::app {

// The station's solid geometry in the scene's physics: the very colliders
// the server moves avatars against (content's StationPhysics, built before
// any avatar, as the server does), so prediction and authority agree to the
// bit. Removed from the physics with its node.
class StationSolids final : public engine::Behaviour {
  public:
    // The map is read when the component wakes, not kept.
    explicit StationSolids(const content::StationMap& map) : _map(&map) {}

    // Absent when the physics refused the map.
    content::StationPhysics* Physics() { return _station ? &*_station : nullptr; }

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    const content::StationMap* _map;
    std::optional<content::StationPhysics> _station;
};

// Ties a scene node to a part of the station's solids: while the node is
// active the lobby blockers stand, or the doors of one door sabotage are
// closed. The world and the sabotages show and hide the nodes.
class StationSolidSwitch final : public engine::Behaviour {
  public:
    // An empty sabotage name means the lobby blockers.
    StationSolidSwitch(StationSolids& solids, std::string doorSabotage)
        : _solids(&solids), _doorSabotage(std::move(doorSabotage)) {}

  protected:
    void OnEnable() override { Apply(true); }
    void OnDisable() override { Apply(false); }

  private:
    void Apply(bool solid);

    engine::Ref<StationSolids> _solids;
    std::string _doorSabotage;
};

}  // namespace vexor::app
