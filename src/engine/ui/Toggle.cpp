/*
 * Switches a toggle and keeps its group consistent. Changes made through the toggle pass through
 * Set, which asks the group before switching off and clears the others when switching on.
 */
#include "engine/ui/Toggle.h"

#include "engine/ui/ToggleGroup.h"

namespace vexor::engine {

bool Toggle::Click() {
    if (!interactable || !IsActiveAndEnabled())
        return false;
    SetIsOn(!_isOn);
    return true;
}

void Toggle::SetGroup(ToggleGroup* group) {
    if (ToggleGroup* old = _group.Get())
        old->Remove(*this);
    _group = group;
    if (!group)
        return;
    // Joining while on makes this toggle the group's choice; the others go off and their listeners
    // hear it.
    group->Add(*this);
    if (_isOn)
        group->TurnOthersOff(*this, true);
}

void Toggle::OnDestroy() {
    if (ToggleGroup* group = _group.Get())
        group->Remove(*this);
}

void Toggle::Set(bool on, bool notify) {
    ToggleGroup* group = _group.Get();
    if (!on && group && !group->allowSwitchOff && _isOn) {
        const auto active = group->ActiveToggles();
        if (active.size() == 1)
            return;  // the group's last toggle on stays on
    }
    if (on == _isOn)
        return;
    _isOn = on;
    // The others' listeners hear false before this toggle's hear true.
    if (on && group)
        group->TurnOthersOff(*this, notify);
    if (notify)
        onValueChanged.Invoke(on);
}

}  // namespace vexor::engine
