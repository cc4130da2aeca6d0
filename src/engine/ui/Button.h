#pragma once

#include "engine/scene/Behaviour.h"
#include "engine/scene/Listeners.h"

namespace vexor::engine {

class Button : public Behaviour {
  public:
    bool interactable = true;
    Listeners<> onClick;
    // Held down and let go (a finger, the mouse, a key or a pad button), for
    // controls that act while held; onClick still follows a whole press.
    Listeners<> onPress;
    Listeners<> onRelease;

    // A press by the player: runs onClick when the button is interactable,
    // enabled and active. Returns whether it did.
    bool Click();
    // Held from Press to Release; Press counts only as Click would.
    bool Press();
    void Release();
    bool IsHeld() const { return _held; }

  protected:
    // A hidden button is no longer held; its owner stops what the hold did.
    void OnDisable() override { _held = false; }

  private:
    bool _held = false;
};

}  // namespace vexor::engine
