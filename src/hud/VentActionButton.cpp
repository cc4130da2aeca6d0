#include "hud/VentActionButton.h"

#include "hud/LocalAvatar.h"
#include "match/World.h"

namespace vexor::hud {

// The look switches at the press; the server's answer moves the avatar.
void VentActionButton::OnAction() {
    const SensorData vent = GetDataForClosestObject(LocalAvatarPosition());
    if (!vent)
        return;
    const bool venting = local::Venting();
    SetAltModeActive(!venting);
    match::World* world = match::World::i();
    if (!world)
        return;
    if (venting)
        world->ExitVent(vent->id);
    else
        world->EnterVent(vent->id);
}

}  // namespace vexor::hud
