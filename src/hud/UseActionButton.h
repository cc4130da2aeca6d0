#pragma once

#include "hud/ActionButton.h"

namespace vexor::hud {

// Starts the task, or the sabotage fix, at the nearest object in reach.
class UseActionButton final : public ActionButton {
  public:
    void OnAction() override;
};

}  // namespace vexor::hud
