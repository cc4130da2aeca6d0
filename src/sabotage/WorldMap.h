#pragma once

#include <bitset>
#include <vector>

#include "common/Math.h"
#include "core/EventData.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "hud/HudLinks.h"
#include "sabotage/StationMiniature.h"

namespace vexor::content {
struct StationMap;
}

namespace vexor::hud {
class UI;
}

namespace vexor::match {
class PlayerController;
}

namespace vexor::sabotage {

// The map view over the HUD: the station in miniature with player markers
// and, on the plain map, the markers of the local player's open tasks. The
// plain map follows the local player every frame; the admin map shows the
// players the server's sensors report and refreshes every 2 s. Built hidden
// on a root of its own under `canvas`; the HUD shows and hides it.
class WorldMap final : public engine::Behaviour {
  public:
    using Mode = hud::MapMode;
    // Bit n: player number n.
    using PlayerSet = std::bitset<256>;

    static constexpr float kAdminRefreshSeconds = 2;
    static constexpr Vec2 kBodySize{960, 620};

    static WorldMap& Build(engine::Node& canvas, const content::StationMap& map, hud::UI& ui);

    WorldMap(const StationMiniature& miniature, engine::Node& tasks, hud::UI& ui);

    Mode ViewMode = Mode::CurrentPlayerOnly;
    // World position to marker position, in the miniature's coordinates.
    Vec2 _Offset;
    Vec2 _Scale{1, 1};

    // The HUD's seam: shown in `mode` with fresh markers, or hidden.
    void Toggle(bool show, Mode mode);
    void SetPlayersBasedOnMode();
    void SetPlayers(const PlayerSet& playerNumbers);
    void OnClosePopup();

    // Marker of player `number` and of task object `objectId`, null before
    // they were first needed.
    engine::Node* PlayerMarker(int number) const;
    engine::Node* TaskMarker(int objectId) const;
    std::size_t TrackedPlayers() const { return _playersToUpdate.size(); }
    Vec2 MarkerAt(Vec3 world) const;

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    engine::Node& EnsurePlayerMarker(int number);
    engine::Node& EnsureTaskMarker(int objectId);
    void ShowTasks();
    void PlaceMarkers();
    void OnPlayerKilled(const core::EventDataPtr& data);
    void OnTaskUpdate(const core::EventDataPtr& data);

    engine::Ref<engine::Node> _markers;
    engine::Ref<engine::Node> _Tasks;
    engine::Ref<hud::UI> _ui;
    std::vector<engine::Ref<match::PlayerController>> _playersToUpdate;
    float _sinceRefresh = 0;
};

}  // namespace vexor::sabotage
