#pragma once

#include <cmath>
#include <limits>

namespace vexor::presentation {

// A computed order truncated toward zero. Positions far off the map (or not
// numbers at all) would overflow the conversion, so they clamp instead.
inline int TruncateOrder(float order) {
    constexpr float kLimit = static_cast<float>(std::numeric_limits<int>::max() / 2);
    if (!std::isfinite(order))
        return 0;
    return static_cast<int>(std::fmax(-kLimit, std::fmin(kLimit, order)));
}

// The order of an object at height y: lower on the screen draws in front,
// 100 steps per unit. Computed in float, as the renderer's orders always were.
inline int OrderAtHeight(int baseSortingOrder, float y, int offset) {
    return TruncateOrder(static_cast<float>(baseSortingOrder) + y * -100.0f -
                         static_cast<float>(offset));
}

}  // namespace vexor::presentation
