#pragma once

#include "hud/ActionButton.h"

namespace vexor::hud {

// Opens the station map showing only the local player.
class MapActionButton final : public ActionButton {
  public:
    void OnAction() override;
};

}  // namespace vexor::hud
