/*
 * Turns presses into listener calls; _held pairs each onRelease with an earlier Press, and Release
 * still works once interactable is off.
 */
#include "engine/ui/Button.h"

namespace vexor::engine {

bool Button::Click() {
    if (!interactable || !IsActiveAndEnabled())
        return false;
    onClick.Invoke();
    return true;
}

bool Button::Press() {
    if (_held || !interactable || !IsActiveAndEnabled())
        return false;
    _held = true;
    onPress.Invoke();
    return true;
}

void Button::Release() {
    if (!_held)
        return;
    _held = false;
    onRelease.Invoke();
}

}  // namespace vexor::engine
