#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/Result.h"

namespace vexor::engine {

// A key-frame hook: `name` is announced when playback passes `time`
// (seconds into the state).
struct AnimationEvent {
    float time = 0;
    std::string name;
};

struct AnimatorState {
    std::string name;
    float length = 1;  // seconds at speed 1
    bool loop = false;
    float speed = 1;
    std::vector<AnimationEvent> events;
};

enum class ConditionMode { If, IfNot, Greater, Less, Trigger };

// If/IfNot test a bool, Greater/Less a float against `threshold`, Trigger
// a trigger (consumed by the transition that fires).
struct AnimatorCondition {
    std::string parameter;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;
};

// Taken when every condition holds and, with hasExitTime, once the state
// has played `exitTime` (normalized). An empty `from` means any state.
struct AnimatorTransition {
    std::string from;
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;
};

// The clip data of an animator; content, usually read from JSON.
struct AnimatorController {
    std::vector<AnimatorState> states;
    std::string defaultState;  // empty: the first state
    std::vector<AnimatorTransition> transitions;

    const AnimatorState* Find(std::string_view name) const;

    // {"default": "Idle",
    //  "states": [{"name": "Idle", "length": 1, "loop": true, "speed": 1,
    //              "events": [{"time": 0.5, "name": "OnStep"}]}],
    //  "transitions": [{"from": "Idle", "to": "Walk", "exitTime": 1,
    //                   "conditions": [{"parameter": "Speed", "mode": "greater",
    //                                   "threshold": 0.1}]}]}
    // Lengths must be finite and non-negative, names unique, and every
    // transition must name known states.
    static Result<AnimatorController> FromJson(std::string_view json);
};

}  // namespace vexor::engine
