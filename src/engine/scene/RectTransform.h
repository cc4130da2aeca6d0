#pragma once

#include "common/Math.h"

namespace vexor::engine {

// UI placement of a node inside its parent's rectangle: anchors and pivot as
// fractions of the parent, the anchored position from the anchor reference
// point to the pivot, and the size added to the anchor rectangle.
struct RectTransform {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition;
    Vec2 sizeDelta{100, 100};
};

}  // namespace vexor::engine
