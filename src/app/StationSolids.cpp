/*
 * Builds the station's walls in the current physics world on waking and removes their body on
 * destruction; switch nodes raise or drop the lobby blockers or one sabotage's doors through the
 * built station.
 */
#include "app/StationSolids.h"

#include <utility>

#include "common/Log.h"
#include "engine/bodies/Physics2D.h"

namespace vexor::app {

void StationSolids::Awake() {
    const content::StationMap* map = std::exchange(_map, nullptr);
    if (!map)
        return;
    auto station = content::StationPhysics::Build(engine::Physics2D::Current().World(), *map);
    if (!station) {
        Log::Error("client", "the station's walls: ", station.error().ToString());
        return;
    }
    _station.emplace(std::move(station.value()));
}

void StationSolids::OnDestroy() {
    if (_station)
        engine::Physics2D::Current().World().DestroyBody(_station->Body());
    _station.reset();
}

// Without built walls the call is ignored and not replayed later, so the solids must wake before a
// switch is enabled.
void StationSolidSwitch::Apply(bool solid) {
    StationSolids* solids = _solids.Get();
    content::StationPhysics* station = solids ? solids->Physics() : nullptr;
    if (!station)
        return;
    if (_doorSabotage.empty())
        station->SetLobbyBlockersActive(solid);
    else
        station->SetDoorsClosed(_doorSabotage, solid);
}

}  // namespace vexor::app
