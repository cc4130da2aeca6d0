#pragma once

#include <vector>

#include "common/Math.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace vexor::engine {
class Collider2D;
class SpriteRenderer;
}  // namespace vexor::engine

namespace vexor::match {

// Highlights the lobby wardrobe while the local avatar stands at it: the
// outline of the wardrobe's first child sprite changes while any trigger
// area of the local avatar (its body or its sensor) overlaps the wardrobe's
// own trigger area (the Collider2D on this node). Other avatars change
// nothing. Purely visual.
class WardrobeSensor final : public engine::Behaviour {
  public:
    struct Outline {
        Color color;
        float thickness = 0;
        float tilt = 0;
    };
    static constexpr Outline kIdle{{1, 1, 1, 1}, 10, 1};
    static constexpr Outline kAtWardrobe{{1, 1, 1, 1}, 1, 0.6f};

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    void OnEnter(engine::Collider2D& other);
    void OnExit(engine::Collider2D& other);
    void SetOutline(const Outline& outline);

    engine::Ref<engine::SpriteRenderer> _wardrobeOutlineMaterial;
    engine::Ref<engine::Collider2D> _area;
    // The local avatar's trigger areas inside; compared, never read.
    std::vector<const engine::Collider2D*> _localAreas;
};

}  // namespace vexor::match
