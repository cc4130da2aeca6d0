#pragma once

#include "hud/ActionButton.h"

namespace vexor::hud {

// Opens the sabotage map (a Vexor's button). Its cooldown ending while the
// local avatar hides in a vent leaves it disabled, still marked to enable.
class SabotageActionButton final : public ActionButton {
  public:
    void OnAction() override;
    void DeactivateCooldown() override;
};

}  // namespace vexor::hud
