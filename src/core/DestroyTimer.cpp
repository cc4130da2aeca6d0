/*
 * Start takes a fresh timer that Update polls; at exactly 2000 ms the node stays.
 */
#include "core/DestroyTimer.h"

#include "engine/scene/Node.h"

namespace vexor::core {

void DestroyTimer::Start() {
    timer = TimerHelper::Create();
}

void DestroyTimer::Update() {
    if (timer.GetMillisecs() > kLifetimeMillisecs)
        GetNode().Destroy();
}

}  // namespace vexor::core
