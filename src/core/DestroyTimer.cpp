#include "core/DestroyTimer.h"

#include "engine/Node.h"

namespace vexor::core {

void DestroyTimer::Start() {
    timer = TimerHelper::Create();
}

void DestroyTimer::Update() {
    if (timer.GetMillisecs() > kLifetimeMillisecs)
        GetNode().Destroy();
}

}  // namespace vexor::core
