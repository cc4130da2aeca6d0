#include "hud/CameraActionButton.h"

#include "hud/UI.h"
#include "protocol/PacketHelper.h"

namespace vexor::hud {

// The flag tells this client's answer from another player's.
void CameraActionButton::OnAction() {
    protocol::PacketHelper::SendCameraAccess();
    if (UI* ui = Hud())
        ui->SetCameraAccess(true);
}

}  // namespace vexor::hud
