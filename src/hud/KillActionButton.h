#pragma once

#include "hud/ActionButton.h"

namespace vexor::hud {

// Kills the nearest player in reach (a Vexor's button).
class KillActionButton final : public ActionButton {
  public:
    void OnAction() override;
};

}  // namespace vexor::hud
