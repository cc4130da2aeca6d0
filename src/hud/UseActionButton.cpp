/*
 * Hands the nearest usable object to the HUD's startTask link.
 */
#include "hud/UseActionButton.h"

#include "hud/LocalAvatar.h"
#include "hud/UI.h"

namespace vexor::hud {

// A ghost fixes no sabotage.
void UseActionButton::OnAction() {
    const SensorData target = GetDataForClosestObject(LocalAvatarPosition());
    if (!target)
        return;
    const bool usable = target->type == core::EntityType::TaskObject ||
                        (target->type == core::EntityType::Sabotage && local::Alive());
    UI* ui = Hud();
    if (usable && ui && ui->links.startTask)
        ui->links.startTask(target->id, target->type);
    // Also runs for an unusable target or a missing HUD; only finding no target leaves the button
    // as it was.
    Disable();
}

}  // namespace vexor::hud
