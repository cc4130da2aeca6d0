#include "engine/ui/Button.h"

namespace vexor::engine {

bool Button::Click() {
    if (!interactable || !IsActiveAndEnabled())
        return false;
    onClick.Invoke();
    return true;
}

}  // namespace vexor::engine
