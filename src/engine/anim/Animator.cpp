/*
 * Runs a small state machine over the states of a controller. Advance first takes at most one
 * transition, then moves the playback time and fires the events it passes. Play, Rebind and
 * transitions all start a state through Enter, which resets the time and loop count and raises
 * _playCount. Listeners run in the middle of Advance and may call Play themselves; FireEvents
 * notices this through _playCount and stops, so the old state's step does not spill into the new
 * one.
 */
#include "engine/anim/Animator.h"

#include <cmath>

#include "common/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"

namespace vexor::engine {

void Animator::SetController(AnimatorController controller) {
    _controller = std::move(controller);
    // _state points into the states vector of the controller just replaced, so it must not outlive
    // the assignment above.
    _state = nullptr;
    Rebind();
}

void Animator::Rebind() {
    _floats.clear();
    _bools.clear();
    _triggers.clear();
    const AnimatorState* start = _controller.Find(_controller.defaultState);
    if (!start && !_controller.states.empty())
        start = &_controller.states.front();
    if (start) {
        Enter(*start, 0);
    } else {
        _state = nullptr;
    }
}

bool Animator::Play(std::string_view state, float normalizedTime) {
    const AnimatorState* found = _controller.Find(state);
    if (!found) {
        Log::Warning("engine", "animator on '", GetNode().Name(), "' has no state '", state, "'");
        return false;
    }
    Enter(*found, normalizedTime);
    return true;
}

void Animator::Enter(const AnimatorState& state, float normalizedTime) {
    _state = &state;
    if (!std::isfinite(normalizedTime) || normalizedTime < 0)
        normalizedTime = 0;
    _loops = 0;
    _time = normalizedTime * state.length;
    // Splits a start beyond one loop into whole loops and a rest: length 2 with normalizedTime 1.5
    // gives 3 seconds, stored as one loop and 1 second. A state that does not loop is held at its
    // end instead.
    if (state.loop && state.length > 0 && normalizedTime >= 1) {
        _loops = static_cast<int>(std::floor(normalizedTime));
        _time = std::fmod(_time, state.length);
    } else if (!state.loop) {
        _time = std::fmin(_time, state.length);
    }
    // Makes the first update include events lying exactly at the start time, which later updates
    // exclude as already passed.
    _fresh = true;
    ++_playCount;
}

AnimatorStateInfo Animator::CurrentState() const {
    if (!_state)
        return {};
    // A state without length counts as fully played, so an exit time of 1 is met at once.
    float normalized = 1;
    if (_state->length > 0)
        normalized = static_cast<float>(_loops) + _time / _state->length;
    return {_state->name, _state->length, normalized, _state->loop};
}

void Animator::SetFloat(std::string_view name, float value) {
    if (std::isfinite(value))
        _floats.insert_or_assign(std::string(name), value);
}

float Animator::GetFloat(std::string_view name) const {
    const auto it = _floats.find(name);
    return it == _floats.end() ? 0 : it->second;
}

void Animator::SetBool(std::string_view name, bool value) {
    _bools.insert_or_assign(std::string(name), value);
}

bool Animator::GetBool(std::string_view name) const {
    const auto it = _bools.find(name);
    return it != _bools.end() && it->second;
}

void Animator::SetTrigger(std::string_view name) {
    _triggers.emplace(name);
}

void Animator::ResetTrigger(std::string_view name) {
    if (const auto it = _triggers.find(name); it != _triggers.end())
        _triggers.erase(it);
}

bool Animator::IsTriggerSet(std::string_view name) const {
    return _triggers.contains(name);
}

void Animator::Update() {
    Advance(GetEngine().DeltaTime());
}

bool Animator::Holds(const AnimatorCondition& condition) const {
    switch (condition.mode) {
        case ConditionMode::If:
            return GetBool(condition.parameter);
        case ConditionMode::IfNot:
            return !GetBool(condition.parameter);
        case ConditionMode::Greater:
            return GetFloat(condition.parameter) > condition.threshold;
        case ConditionMode::Less:
            return GetFloat(condition.parameter) < condition.threshold;
        case ConditionMode::Trigger:
            return IsTriggerSet(condition.parameter);
    }
    return false;
}

void Animator::TakeTransition() {
    const float normalized = CurrentState().normalizedTime;
    // List order is priority: the first transition that qualifies is taken and the rest wait for
    // the next update.
    for (const AnimatorTransition& transition : _controller.transitions) {
        if (!transition.from.empty() && transition.from != _state->name)
            continue;
        // An any-state transition does not restart the state it leads to.
        if (transition.from.empty() && transition.to == _state->name)
            continue;
        if (transition.hasExitTime && normalized < transition.exitTime)
            continue;
        bool holds = true;
        for (const auto& condition : transition.conditions)
            holds = holds && Holds(condition);
        if (!holds)
            continue;
        // Triggers are consumed after all conditions have held, so a transition that fails on
        // another condition leaves them set.
        for (const auto& condition : transition.conditions) {
            if (condition.mode == ConditionMode::Trigger)
                ResetTrigger(condition.parameter);
        }
        Play(transition.to);
        return;
    }
}

bool Animator::FireEvents(float from, float to, bool inclusive) {
    // The counter is compared rather than _state because a listener may restart the same state,
    // which leaves the pointer equal.
    const std::uint64_t playing = _playCount;
    for (const AnimationEvent& event : _state->events) {
        const bool after = inclusive ? event.time >= from : event.time > from;
        if (!after || event.time > to)
            continue;
        onEvent.Invoke(event.name);
        if (_playCount != playing)
            return false;
    }
    return true;
}

void Animator::Advance(float seconds) {
    if (!_state)
        return;
    TakeTransition();
    float step = seconds * speed * _state->speed;
    if (!std::isfinite(step) || step < 0)
        step = 0;
    const float length = _state->length;
    const bool fresh = std::exchange(_fresh, false);
    const float from = _time;
    // Without length there is no time to pass: events at 0 fire once after the state is entered,
    // and later updates do nothing.
    if (length <= 0) {
        if (fresh)
            FireEvents(0, 0, true);
        return;
    }
    const float reached = from + step;
    if (!_state->loop || reached < length) {
        _time = std::fmin(reached, length);
        // Once a state that does not loop rests at its end, from equals _time and the range is
        // empty, so its last events do not repeat.
        FireEvents(from, _time, fresh);
        return;
    }
    // Crossing the loop's end: the rest of this loop, then the new loop.
    if (!FireEvents(from, length, fresh))
        return;
    // With length 1, from 0.8 and a step of 0.5, events after 0.8 up to 1 have fired; one loop is
    // added, _time becomes 0.3 and events from 0 to 0.3 follow. The cap keeps the conversion to
    // int in range on huge steps.
    const float wraps = std::floor(reached / length);
    _loops += static_cast<int>(std::fmin(wraps, 1e6f));
    _time = std::fmod(reached, length);
    FireEvents(0, _time, true);
}

}  // namespace vexor::engine
