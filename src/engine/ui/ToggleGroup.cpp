/*
 * Tracks a group's member toggles and switches them off on request. Toggle calls Add and Remove as
 * its group changes, and TurnOthersOff when it goes on. Switching off writes _isOn directly,
 * because Toggle::Set could refuse to turn off the last one.
 */
#include "engine/ui/ToggleGroup.h"

#include <algorithm>

#include "engine/ui/Toggle.h"

namespace vexor::engine {

bool ToggleGroup::AnyTogglesOn() const {
    return !ActiveToggles().empty();
}

std::vector<Toggle*> ToggleGroup::Toggles() const {
    std::vector<Toggle*> toggles;
    for (const auto& ref : _toggles) {
        if (Toggle* toggle = ref.Get())
            toggles.push_back(toggle);
    }
    return toggles;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    auto toggles = Toggles();
    std::erase_if(toggles, [](const Toggle* toggle) { return !toggle->IsOn(); });
    return toggles;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
    // Toggles() returns a separate list, so a listener that changes the membership does not
    // disturb this loop.
    for (Toggle* toggle : Toggles()) {
        if (!toggle->_isOn)
            continue;
        toggle->_isOn = false;
        if (notify)
            toggle->onValueChanged.Invoke(false);
    }
}

void ToggleGroup::Add(Toggle& toggle) {
    // Drops entries whose toggle is gone before looking for a duplicate.
    std::erase_if(_toggles, [](const Ref<Toggle>& ref) { return !ref; });
    if (std::find(_toggles.begin(), _toggles.end(), Ref<Toggle>(&toggle)) == _toggles.end()) {
        _toggles.emplace_back(&toggle);
    }
}

void ToggleGroup::Remove(const Toggle& toggle) {
    std::erase_if(_toggles, [&](const Ref<Toggle>& ref) { return !ref || ref.Get() == &toggle; });
}

void ToggleGroup::TurnOthersOff(const Toggle& on, bool notify) {
    for (Toggle* toggle : Toggles()) {
        // Read at each step, since an earlier listener may have switched this toggle already.
        if (toggle == &on || !toggle->_isOn)
            continue;
        toggle->_isOn = false;
        if (notify)
            toggle->onValueChanged.Invoke(false);
    }
}

}  // namespace vexor::engine
