/*
 * Each frame, turns the node's world height into a sprite order for the renderer looked up at
 * start.
 */
#include "presentation/SortingOrderByY.h"

#include "engine/scene/Node.h"
#include "presentation/SortingOrder.h"

namespace vexor::presentation {

void SortingOrderByY::Start() {
    _spriteRenderer = GetComponent<engine::SpriteRenderer>();
}

void SortingOrderByY::Update() {
    // Truncated first, then negated: y = 1.27 gives 12, so -12.
    sortingOrder = -TruncateOrder(GetNode().WorldPosition().y * 10.0f);
    if (auto* renderer = _spriteRenderer.Get())
        renderer->sortingOrder = sortingOrder;
}

}  // namespace vexor::presentation
