#pragma once

#include "engine/scene/Behaviour.h"
#include "engine/scene/Listeners.h"
#include "engine/scene/Ref.h"

namespace vexor::engine {

class ToggleGroup;

// An on/off switch, optionally one of a ToggleGroup.
class Toggle : public Behaviour {
  public:
    bool interactable = true;
    Listeners<bool> onValueChanged;

    bool IsOn() const { return _isOn; }
    // In a group that forbids switching off, the last toggle on stays on;
    // switching one on switches the group's others off.
    void SetIsOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }
    // A press by the player: flips the toggle when interactable and active.
    bool Click();

    ToggleGroup* Group() const { return _group.Get(); }
    void SetGroup(ToggleGroup* group);

  protected:
    void OnDestroy() override;

  private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);

    bool _isOn = false;
    Ref<ToggleGroup> _group;
};

}  // namespace vexor::engine
