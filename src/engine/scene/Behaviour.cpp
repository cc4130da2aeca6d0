/*
 * Gives components their calls into the engine: switching on and off, deferred destruction,
 * routines and delayed calls. Each request goes through the owning node to its engine, so `_node`
 * must be set first, which Node::Attach does. Routines and calls are started with this component
 * as owner, which is what the StopAllRoutines and CancelInvokes calls pass back.
 */
#include "engine/scene/Behaviour.h"

#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"

namespace vexor::engine {

Engine& Behaviour::GetEngine() const {
    return _node->GetEngine();
}

void Behaviour::SetEnabled(bool enabled) {
    if (_enabled == enabled)
        return;
    // Stored before the engine call because Activate tests IsActiveAndEnabled, which reads this
    // flag.
    _enabled = enabled;
    if (enabled) {
        GetEngine().Activate(*this);
    } else {
        GetEngine().Deactivate(*this);
    }
}

bool Behaviour::IsActiveAndEnabled() const {
    return _enabled && _node->ActiveInHierarchy() && IsAlive();
}

void Behaviour::Destroy() {
    if (_destroying)
        return;
    _destroying = true;
    GetEngine().QueueDestroy(*this);
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    return GetEngine().Routines().Start(std::move(routine), this, _node);
}

void Behaviour::StopRoutine(RoutineHandle handle) {
    GetEngine().Routines().Stop(handle);
}

void Behaviour::StopAllRoutines() {
    GetEngine().Routines().StopOwnedBy(this);
}

CallHandle Behaviour::Invoke(float delay, std::function<void()> call) {
    return GetEngine().Calls().After(delay, std::move(call), this);
}

CallHandle Behaviour::InvokeRepeating(float delay, float interval, std::function<void()> call) {
    return GetEngine().Calls().Every(delay, interval, std::move(call), this);
}

void Behaviour::CancelInvoke(CallHandle handle) {
    GetEngine().Calls().Cancel(handle);
}

void Behaviour::CancelInvokes() {
    GetEngine().Calls().CancelOwnedBy(this);
}

}  // namespace vexor::engine
