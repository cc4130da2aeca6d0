#pragma once

#include "engine/scene/Ref.h"
#include "hud/BasePopup.h"

namespace vexor::engine {
class Node;
}

namespace vexor::hud {

// A spinner over a dimmed screen while a room is made or joined or a link is
// made; shown and hidden by the base operations.
class WaitPopup final : public BasePopup {
  public:
    static constexpr float kSpinDegreesPerSecond = 270;

    WaitPopup() : BasePopup(PopupManager::Popup::Wait) {}

    static void BuildPrefab(engine::Node& root);

  protected:
    void Update() override;

  private:
    engine::Ref<engine::Node> _spinner;
};

}  // namespace vexor::hud
