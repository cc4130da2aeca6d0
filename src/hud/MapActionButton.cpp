/*
 * Toggles the world map through the HUD, if there is one.
 */
#include "hud/MapActionButton.h"

#include "hud/UI.h"

namespace vexor::hud {

void MapActionButton::OnAction() {
    if (UI* ui = Hud())
        ui->ToggleWorldMap();
}

}  // namespace vexor::hud
