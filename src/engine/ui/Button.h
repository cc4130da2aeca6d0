#pragma once

#include "engine/scene/Behaviour.h"
#include "engine/scene/Listeners.h"

namespace vexor::engine {

class Button : public Behaviour {
  public:
    bool interactable = true;
    Listeners<> onClick;

    // A press by the player: runs onClick when the button is interactable,
    // enabled and active. Returns whether it did.
    bool Click();
};

}  // namespace vexor::engine
