/*
 * Writes a sprite order from world height in LateUpdate, to the renderer that Awake looked up.
 */
#include "presentation/ZOrderSorter.h"

#include "engine/scene/Node.h"
#include "presentation/SortingOrder.h"

namespace vexor::presentation {

void ZOrderSorter::Awake() {
    _objectRenderer = GetComponent<engine::SpriteRenderer>();
}

void ZOrderSorter::LateUpdate() {
    const engine::Node* from = _parent ? _parent.Get() : &GetNode();
    // Base 5000, y = 2.5 and offset 3 give 5000 - 250 - 3 = 4747.
    if (auto* renderer = _objectRenderer.Get())
        renderer->sortingOrder =
            OrderAtHeight(m_BaseSortingOrder, from->WorldPosition().y, m_Offset);
    if (m_UpdateOnlyOnce)
        Destroy();
}

}  // namespace vexor::presentation
