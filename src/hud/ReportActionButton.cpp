#include "hud/ReportActionButton.h"

#include "match/World.h"

namespace vexor::hud {

// The world removes every body at once; the other bodies' entries stay for
// the sensor to take back.
void ReportActionButton::OnAction() {
    const SensorData target = TakeClosest();
    if (!target)
        return;
    if (match::World* world = match::World::i())
        world->ReportDeadBody(target->id);
}

}  // namespace vexor::hud
