#pragma once

#include <string_view>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace vexor::engine {
class Collider2D;
}

namespace vexor::match {

class SensedPlayer;

// The local player's reach: the trigger area (the Collider2D on this node)
// that travels with the local avatar. When another object's trigger area
// starts or stops overlapping it, the object is classified by its name and,
// when a kind results, announced as "g-ston" or "g-stoff" with an
// EventSensorTriggeredData {number from the name, kind, the object}.
//
// The kind depends on the player's state at the moment of the event (alive,
// Vexor, venting, tasks left), so an object may be announced on entering
// and not on leaving, or the other way round.
//
// Disabled when created; the local avatar sets itself as the player and
// enables it. Overlaps that began while it was disabled are not announced.
// With its trigger area added to the node before it, deactivating the node
// announces the end of every overlap the area had. Main thread only.
class PlayerSensor final : public engine::Behaviour {
  public:
    // Kept until replaced; the avatar carries the sensor's node, so the
    // player outlives the sensor's use of it.
    void SetPlayer(const SensedPlayer* player) { m_Player = player; }

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    void OnOverlap(engine::Collider2D& other, std::string_view outEventName);
    void handleSensor(engine::Collider2D& other, std::string_view outEventName);

    const SensedPlayer* m_Player = nullptr;
    engine::Ref<engine::Collider2D> _area;
};

}  // namespace vexor::match
