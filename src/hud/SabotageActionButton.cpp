/*
 * A press goes to the HUD's showSabotageMap link, when one is set. The cooldown's end enables the
 * button only if it was marked and the avatar isn't venting.
 */
#include "hud/SabotageActionButton.h"

#include "engine/ui/Text.h"
#include "hud/LocalAvatar.h"
#include "hud/UI.h"

namespace vexor::hud {

void SabotageActionButton::OnAction() {
    UI* ui = Hud();
    if (ui && ui->links.showSabotageMap)
        ui->links.showSabotageMap();
}

void SabotageActionButton::DeactivateCooldown() {
    CooldownTime = 0;
    _underCooldown = false;
    ShowCooldownLabel(false);
    if (_enableAfterCooldown && !local::Venting()) {
        _enableAfterCooldown = false;
        Enable();
    }
}

}  // namespace vexor::hud
