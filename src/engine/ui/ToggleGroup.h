/*
 * Declares the group side of exclusive toggles; Toggle, as a friend, registers itself and requests
 * the switching.
 */
#pragma once

#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace vexor::engine {

class Toggle;

// Keeps at most one of its toggles on.
class ToggleGroup : public Behaviour {
  public:
    // When false, Toggle::Set refuses to switch off the only toggle on; SetAllTogglesOff ignores
    // this flag.
    bool allowSwitchOff = false;

    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    std::vector<Toggle*> Toggles() const;
    void SetAllTogglesOff(bool notify = true);

  private:
    friend class Toggle;
    void Add(Toggle& toggle);
    void Remove(const Toggle& toggle);
    void TurnOthersOff(const Toggle& on, bool notify);

    std::vector<Ref<Toggle>> _toggles;
};

}  // namespace vexor::engine
