/*
 * Builds a vent's destination arrows on demand under one hidden container child, each arrow
 * sending a move request through the world.
 */
#include "match/Vent.h"

#include <string>

#include "engine/ui/Button.h"
#include "match/World.h"

namespace vexor::match {

engine::Node& Vent::Pointers() {
    if (engine::Node* pointers = GetNode().FindChild(kPointers))
        return *pointers;
    engine::Node* pointers = GetNode().CreateChild(std::string(kPointers));
    pointers->SetActive(false);
    return *pointers;
}

engine::Node& Vent::AddArrow(int destination) {
    engine::Node* arrow = Pointers().CreateChild("Arrow" + std::to_string(destination));
    // The world is looked up at each press, so a press without one does nothing.
    arrow->AddComponent<engine::Button>()->onClick.Add([destination] {
        if (World* world = World::i())
            world->NavigateToVent(destination);
    });
    return *arrow;
}

}  // namespace vexor::match
