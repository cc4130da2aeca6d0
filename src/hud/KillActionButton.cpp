/*
 * Passes the id of the target from TakeClosest to the world; without either, nothing happens.
 */
#include "hud/KillActionButton.h"

#include "match/World.h"

namespace vexor::hud {

void KillActionButton::OnAction() {
    const SensorData target = TakeClosest();
    if (!target)
        return;
    if (match::World* world = match::World::i())
        world->KillPlayer(target->id);
}

}  // namespace vexor::hud
