#pragma once

#include "hud/ActionButton.h"

namespace vexor::hud {

// Enters the nearest vent in reach, or leaves the one the local avatar is in
// (the alternative look shows while inside).
class VentActionButton final : public ActionButton {
  public:
    void OnAction() override;
};

}  // namespace vexor::hud
