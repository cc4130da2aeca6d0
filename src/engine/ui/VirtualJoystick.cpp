/*
 * Keeps the stick's state consistent: SetAxes stores a clamped pair and marks it held, while
 * Release zeroes both axes and clears the held flag.
 */
#include "engine/ui/VirtualJoystick.h"

#include <algorithm>
#include <cmath>

namespace vexor::engine {

void VirtualJoystick::SetAxes(Vec2 axes) {
    if (!IsActiveAndEnabled())
        return;
    // A NaN would pass through std::clamp unchanged.
    if (!std::isfinite(axes.x) || !std::isfinite(axes.y)) {
        Release();
        return;
    }
    _axes = {std::clamp(axes.x, -1.0f, 1.0f), std::clamp(axes.y, -1.0f, 1.0f)};
    _held = true;
}

void VirtualJoystick::Release() {
    _axes = {};
    _held = false;
}

}  // namespace vexor::engine
