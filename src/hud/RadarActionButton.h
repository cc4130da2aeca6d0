#pragma once

#include "hud/ActionButton.h"

namespace vexor::hud {

// Asks the server for the admin map.
class RadarActionButton final : public ActionButton {
  public:
    void OnAction() override;
};

}  // namespace vexor::hud
