#pragma once

#include "match/World.h"

namespace vexor::content {
struct StationMap;
}

namespace vexor::engine {
class Application;
class Node;
}  // namespace vexor::engine

namespace vexor::app {

// The match's screens of the game scene.
//
// In a window: the HUD (its wardrobe opens the customization popup, its use
// button starts tasks, its emergency button opens the meeting's popup, its
// room code shares the room's link, its sabotage button the sabotage map),
// the role reveal and end screen, the lobby's player list with its open
// button, the meeting screens, the task manager and, with a station, the
// sabotage manager and the map view (the HUD's map and admin answers). In a window or not, then,
// the match log: it prints the match, and its stand-ins answer every MatchHooks interface no screen
// answers (all of them without a window). So each interface has exactly one
// answerer.
class MatchScreens {
  public:
    enum class Kind { Headless, Window };

    // A players button beside the menu, over the lobby only.
    static constexpr std::string_view kPlayersButton = "PlayersButton";

    // Registers the screens' prefabs and the task panels.
    static void RegisterPrefabs(engine::Application& app);

    // The station the screens show, when there is one: the sabotage map
    // draws its map and closes its door sets.
    struct Station {
        const content::StationMap* map;  // both null by default
        engine::Node* doors;
    };

    // Builds them under `screens` (the world node's first child) and as
    // roots of their own, before the world's component: fills the
    // references' joystick and screens. Returns the node the station's
    // rooms go under for the task manager, null when there is none.
    static engine::Node* Build(engine::Node& screens, match::World::SceneReferences& refs,
                               Kind kind, const Station& station = {});
};

}  // namespace vexor::app
