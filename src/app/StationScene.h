#pragma once

#include <string_view>

#include "app/MatchScreens.h"
#include "content/StationMap.h"

namespace vexor::engine {
class Application;
}

namespace vexor::match {
class World;
}

namespace vexor::app {

// The game scene, built from the station map (nothing of the station is
// written here). Roots, in order:
//
//   "Main Camera"   Camera and the rig (CameraFollow) the world points at
//                   the local avatar
//   "Station"       StationSolids (the server's walls, in the physics)
//     Floors        one tinted rectangle per room area
//     Colliders     one node per wall group: "Boundary" (the outline piece),
//                   then its walls by name, each with its sprite
//     Boundary      the light colliders (ShadowCaster) of the shadow walls
//     LobbyBlockers StationSolidSwitch; its blockers as pictures
//     Doors         one inactive node per door sabotage (StationSolidSwitch);
//                   each door: first child light collider, second graphic
//     Rooms         per room: "Tasks" (the "Tasks_" + n triggers) first,
//                   then its "Door..." entrance triggers; under the task
//                   manager instead when there is one
//     Vents         VentSystem; "Vent" + n triggers with "Pointers" arrows
//     EmergencyButton, Wardrobe (WardrobeSensor), HighTechRadar,
//     CameraScreen  triggers with their pictures; CameraBlinks
//   "World"         World; child 0 "Screens" (MatchScreens: the match's
//                   screens, the match log and its stand-ins), children 1..n
//                   the avatars "Player" + n, each at spawn point n, then
//                   "CharacterLight" and "CharacterSensor"
//   "HUD"           screen canvas with the joystick, and the screens' other
//                   roots
//
// Also registers the dead body prefab. The map must outlive the scene.
class StationScene {
  public:
    static constexpr std::string_view kDeadBodyPath = "Bodies/DeadBody";
    static constexpr std::string_view kAmbience = "Ambience";
    static constexpr float kCameraSize = 7;

    static match::World& Build(engine::Application& app, const content::StationMap& map,
                               MatchScreens::Kind screens = MatchScreens::Kind::Headless);
};

}  // namespace vexor::app
