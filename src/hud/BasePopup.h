#pragma once

#include <memory>

#include "engine/scene/Behaviour.h"
#include "hud/PopupData.h"
#include "hud/PopupManager.h"

namespace vexor::hud {

// The component at the root of every popup prefab. The manager attaches the
// popup under the popup layer, then calls Initialize and Show; Close calls
// Hide.
class BasePopup : public engine::Behaviour {
  public:
    explicit BasePopup(PopupManager::Popup type) : Type(type) {}

    // The popup's own kind, by which the manager finds it among the open ones.
    const PopupManager::Popup Type;

    // Base: activate the popup's node.
    virtual void Show();
    // Base: deactivate it.
    virtual void Hide();
    // Base: nothing. `data` may be null.
    virtual void Initialize(std::shared_ptr<PopupData> data);
};

}  // namespace vexor::hud
