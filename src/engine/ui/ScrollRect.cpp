/*
 * Stores a scroll view's position, clamped to 0..1 per axis, and calls the listeners after storing
 * it, only when the clamped value differs.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

namespace vexor::engine {
namespace {

float Unit(float value) {
    return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0;
}

}  // namespace

void ScrollRect::SetNormalizedPosition(Vec2 position) {
    const Vec2 clamped{Unit(position.x), Unit(position.y)};
    if (clamped == _position)
        return;
    _position = clamped;
    onValueChanged.Invoke(clamped);
}

}  // namespace vexor::engine
