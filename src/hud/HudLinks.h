#pragma once

#include <functional>

#include "core/EntityType.h"

namespace vexor::hud {

// How the world map is shown (the map view's modes).
enum class MapMode { All, Alive, CurrentPlayerOnly };

// The components of the game scene the HUD opens or asks but does not own
// (the task manager, the emergency and sabotage panels, the map and camera
// views, the wardrobe, the chat). The scene builder installs each as it
// exists; an absent one drops the press.
struct HudLinks {
    // Start the task or sabotage fix at the object `objectId` and make it
    // the current one.
    std::function<void(int objectId, core::EntityType kind)> startTask;
    std::function<void()> showEmergencyPopup;
    std::function<void()> showSabotageMap;
    // Show or hide the map view; on showing, in `mode` with fresh markers.
    std::function<void(bool show, MapMode mode)> showWorldMap;
    std::function<void(bool show)> showSecurityCamera;
    std::function<void()> openWardrobe;
    std::function<void()> openChat;
    // Make the room's share link; it comes back as "ui-slr".
    std::function<void()> makeShareLink;
};

}  // namespace vexor::hud
