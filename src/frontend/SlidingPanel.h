#pragma once

#include "common/Math.h"
#include "engine/scene/Behaviour.h"

namespace vexor::frontend {

// A menu panel that slides in from the right when shown and back out when
// hidden, then goes inactive.
class SlidingPanel : public engine::Behaviour {
  public:
    static constexpr Vec2 kHiddenAt{1200, 0};
    static constexpr double kSlideSeconds = 0.4;

    void Show();
    void Hide();
    // Shown, or sliding in.
    bool IsShown() const { return _shown; }

  private:
    bool _shown = false;
};

}  // namespace vexor::frontend
