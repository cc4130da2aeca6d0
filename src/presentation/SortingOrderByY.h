#pragma once

#include <cstdint>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SpriteRenderer.h"

namespace vexor::presentation {

// A finer, base-less order for props: minus ten steps per unit of height,
// set every frame.
class SortingOrderByY : public engine::Behaviour {
  public:
    std::int32_t sortingOrder = 0;  // the last value set

    engine::SpriteRenderer* spriteRenderer() const { return _spriteRenderer.Get(); }

  protected:
    void Start() override;
    void Update() override;

  private:
    engine::Ref<engine::SpriteRenderer> _spriteRenderer;
};

}  // namespace vexor::presentation
