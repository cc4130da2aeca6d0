#pragma once

namespace vexor::engine {
class Engine;
class Node;
class Resources;
}  // namespace vexor::engine

namespace vexor::hud {

// Registers the prefabs "Popups/Settings", "Popups/Generic", "Popups/RateUs"
// and "Popups/Wait" ("Popups/PlayerCustomization" belongs to the
// customization screens).
void RegisterPopupPrefabs(engine::Resources& resources);

// The scene root "PopupLayer" under which the popups show, a canvas in front
// of the scene's other UI. Every scene builder that shows popups makes one.
engine::Node* CreatePopupLayer(engine::Engine& engine);

}  // namespace vexor::hud
