#pragma once

#include "core/TimerHelper.h"
#include "engine/scene/Behaviour.h"

namespace vexor::core {

// Removes its node once more than two seconds of real time have passed since
// the component started; for short-lived objects placed in scene data.
class DestroyTimer : public engine::Behaviour {
  public:
    static constexpr float kLifetimeMillisecs = 2000.0f;

  protected:
    void Start() override;
    void Update() override;

  private:
    TimerHelper timer;
};

}  // namespace vexor::core
