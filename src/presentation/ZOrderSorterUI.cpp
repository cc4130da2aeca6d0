/*
 * Looks up the canvas in Awake and orders it by the node's world height in LateUpdate.
 */
#include "presentation/ZOrderSorterUI.h"

#include "engine/scene/Node.h"
#include "presentation/SortingOrder.h"

namespace vexor::presentation {

void ZOrderSorterUI::Awake() {
    _objectCanvas = GetComponent<engine::Canvas>();
}

void ZOrderSorterUI::LateUpdate() {
    // Base 5000, y = -1.5 and offset 0 give 5150.
    if (auto* canvas = _objectCanvas.Get())
        canvas->sortingOrder =
            OrderAtHeight(m_BaseSortingOrder, GetNode().WorldPosition().y, m_Offset);
    if (m_UpdateOnlyOnce)
        Destroy();
}

}  // namespace vexor::presentation
