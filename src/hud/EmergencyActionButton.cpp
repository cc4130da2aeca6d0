/*
 * Opens the popup through a HUD hook, provided sensor data, HUD and hook are all present.
 */
#include "hud/EmergencyActionButton.h"

#include "hud/UI.h"

namespace vexor::hud {

void EmergencyActionButton::OnAction() {
    UI* ui = Hud();
    if (HasSensorData() && ui && ui->links.showEmergencyPopup)
        ui->links.showEmergencyPopup();
}

}  // namespace vexor::hud
