#pragma once

#include "hud/ActionButton.h"

namespace vexor::hud {

// Asks the server for the security cameras.
class CameraActionButton final : public ActionButton {
  public:
    void OnAction() override;
};

}  // namespace vexor::hud
