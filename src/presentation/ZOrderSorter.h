#pragma once

#include <cstdint>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SpriteRenderer.h"

namespace vexor::presentation {

// Sets its node's sprite order from the height on the map, after every
// per-frame update: lower objects draw in front. With `_parent` set, that
// node's height counts instead (a hat sorts with its avatar's feet, not its
// own). Sorting once removes the component afterwards, for objects that
// never move.
class ZOrderSorter : public engine::Behaviour {
  public:
    static constexpr std::int32_t kDefaultBaseSortingOrder = 5000;

    std::int32_t m_BaseSortingOrder = kDefaultBaseSortingOrder;
    std::int32_t m_Offset = 0;
    bool m_UpdateOnlyOnce = true;
    engine::Ref<engine::Node> _parent;

    void SetBaseSortingOrder(int sortingOrder) { m_BaseSortingOrder = sortingOrder; }
    engine::SpriteRenderer* ObjectRenderer() const { return _objectRenderer.Get(); }

  protected:
    void Awake() override;
    void LateUpdate() override;

  private:
    engine::Ref<engine::SpriteRenderer> _objectRenderer;
};

}  // namespace vexor::presentation
