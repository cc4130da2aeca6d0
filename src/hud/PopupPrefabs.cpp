/*
 * Connects popup kinds to their prefab builders and creates the layer they are shown in.
 * PopupManager later asks the resources for the same paths and finds the layer by its root name,
 * so both sides share the constants of PopupManager.
 */
#include "hud/PopupPrefabs.h"

#include <string>

#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/ui/Canvas.h"
#include "hud/GenericPopup.h"
#include "hud/PopupManager.h"
#include "hud/RateUsPopup.h"
#include "hud/SettingsPopup.h"
#include "hud/WaitPopup.h"

namespace vexor::hud {

namespace {
// In front of every other canvas of a scene.
constexpr int kPopupLayerSortingOrder = 1000;

// Uses the enum value as an index into PopupNames, so the two must keep the same order: Wait is 4
// and gives "Popups/Wait". The value must lie within the table.
std::string PathOf(PopupManager::Popup popup) {
    return std::string(PopupManager::kResourceFolder) +
           std::string(PopupManager::PopupNames[static_cast<std::size_t>(popup)]);
}
}  // namespace

void RegisterPopupPrefabs(engine::Resources& resources) {
    using Popup = PopupManager::Popup;
    resources.Register(PathOf(Popup::Settings), &SettingsPopup::BuildPrefab);
    resources.Register(PathOf(Popup::Generic), &GenericPopup::BuildPrefab);
    resources.Register(PathOf(Popup::RateUs), &RateUsPopup::BuildPrefab);
    resources.Register(PathOf(Popup::Wait), &WaitPopup::BuildPrefab);
}

engine::Node* CreatePopupLayer(engine::Engine& engine) {
    // The name must stay kPopupLayer, because CheckParent searches the scene roots for it.
    engine::Node* layer = engine.CreateNode(std::string(PopupManager::kPopupLayer));
    layer->SetLayer(engine.NameToLayer("UI"));
    layer->Rect().anchorMin = {0, 0};
    layer->Rect().anchorMax = {1, 1};
    layer->Rect().sizeDelta = {0, 0};
    auto* canvas = layer->AddComponent<engine::Canvas>();
    canvas->sortingOrder = kPopupLayerSortingOrder;
    canvas->overrideSorting = true;
    return layer;
}

}  // namespace vexor::hud
