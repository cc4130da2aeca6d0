#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "engine/anim/AnimatorController.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Listeners.h"

namespace vexor::engine {

struct AnimatorStateInfo {
    std::string name;  // empty when nothing plays
    float length = 0;  // seconds at speed 1
    // Played fraction; looping states count whole loops (1.5: one and a half).
    float normalizedTime = 0;
    bool loop = false;
};

// Plays the named states of a controller on frame time. Events fire when
// playback passes their time (an event at 0 fires on the first update after
// Play); each update fires an event at most once per loop boundary crossed,
// so a huge frame does not replay every loop.
class Animator : public Behaviour {
  public:
    float speed = 1;  // negative or non-finite speeds hold playback
    Listeners<std::string_view> onEvent;

    // Replaces the clips and starts the default state.
    void SetController(AnimatorController controller);
    const AnimatorController& Controller() const { return _controller; }

    // Starts `state` at `normalizedTime` from now on; unknown names log a
    // warning, change nothing and return false.
    bool Play(std::string_view state, float normalizedTime = 0);
    // Back to the default state with every parameter cleared.
    void Rebind();
    bool HasState(std::string_view state) const { return _controller.Find(state) != nullptr; }
    AnimatorStateInfo CurrentState() const;

    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool IsTriggerSet(std::string_view name) const;

    // Transitions, then playback by `seconds` x speed; Update does this with
    // the frame's delta.
    void Advance(float seconds);

  protected:
    void Update() override;

  private:
    void Enter(const AnimatorState& state, float normalizedTime);
    void TakeTransition();
    bool Holds(const AnimatorCondition& condition) const;
    // Fires the events in [from, to] (from excluded unless `inclusive`).
    // Returns false when a listener switched the state.
    bool FireEvents(float from, float to, bool inclusive);

    AnimatorController _controller;
    const AnimatorState* _state = nullptr;
    float _time = 0;  // seconds into the current loop
    int _loops = 0;
    bool _fresh = false;
    std::uint64_t _playCount = 0;
    std::map<std::string, float, std::less<>> _floats;
    std::map<std::string, bool, std::less<>> _bools;
    std::set<std::string, std::less<>> _triggers;
};

}  // namespace vexor::engine
