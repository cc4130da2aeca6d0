#pragma once

#include "hud/ActionButton.h"

namespace vexor::hud {

// Opens the emergency-meeting confirmation while the button is in reach.
class EmergencyActionButton final : public ActionButton {
  public:
    void OnAction() override;
};

}  // namespace vexor::hud
