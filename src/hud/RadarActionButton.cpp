/*
 * Requests sensor access and switches the HUD to it at once, without awaiting an answer.
 */
#include "hud/RadarActionButton.h"

#include "hud/UI.h"
#include "protocol/PacketHelper.h"

namespace vexor::hud {

void RadarActionButton::OnAction() {
    protocol::PacketHelper::SendSensorsAccess();
    if (UI* ui = Hud())
        ui->SetSensorAccess(true);
}

}  // namespace vexor::hud
