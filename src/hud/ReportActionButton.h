#pragma once

#include "hud/ActionButton.h"

namespace vexor::hud {

// Reports the nearest dead body in reach.
class ReportActionButton final : public ActionButton {
  public:
    void OnAction() override;
};

}  // namespace vexor::hud
