#pragma once

#include <cstdint>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Canvas.h"

namespace vexor::presentation {

// ZOrderSorter for a canvas in the world (a name label over an avatar): the
// canvas order follows the node's own height, after every per-frame update.
class ZOrderSorterUI : public engine::Behaviour {
  public:
    static constexpr std::int32_t kDefaultBaseSortingOrder = 5000;

    std::int32_t m_BaseSortingOrder = kDefaultBaseSortingOrder;
    std::int32_t m_Offset = 0;
    bool m_UpdateOnlyOnce = true;

    void SetBaseSortingOrder(int sortingOrder) { m_BaseSortingOrder = sortingOrder; }
    engine::Canvas* ObjectCanvas() const { return _objectCanvas.Get(); }

  protected:
    void Awake() override;
    void LateUpdate() override;

  private:
    engine::Ref<engine::Canvas> _objectCanvas;
};

}  // namespace vexor::presentation
