#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scene/Clock.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Scheduler.h"

namespace vexor::engine {

class Behaviour;
class Node;

// Where engine-level work plugs into the frame (see Engine::Frame).
enum class FramePhase {
    BeginFrame,  // before anything else: input, network polling
    FixedStep,   // after the components' FixedUpdate of each fixed step: physics
    Render,      // after the late updates: drawing
    FrameEnd,    // after deferred destruction: scene switches
};

// What runs in phase 7. The animation library's Tweens implement it and
// install themselves on first use (Tweens::Of), so the frame loop does not
// depend on the widgets that tweens animate.
class TweenPhase {
  public:
    virtual ~TweenPhase() = default;
    virtual void Run(double delta, double unscaledDelta) = 0;
    virtual void KillAll() = 0;
};

struct HookHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

// The frame loop and the node tree of the running game. Main thread only.
//
// One Frame(), in this order:
//   1. time: real delta from the clock, frame delta = real delta x time scale
//   2. BeginFrame hooks; Start of components that have not started
//   3. fixed steps of 1/60 s from the accumulated frame time, at most
//      kMaxFixedSteps (the rest is dropped): FixedUpdate, FixedStep hooks
//   4. Start of components added since; Update
//   5. routines (Wait, WaitRealtime, WaitUntil, NextFrame)
//   6. delayed and repeating calls
//   7. tweens
//   8. LateUpdate
//   9. Render hooks
//  10. routines waiting for EndOfFrame
//  11. deferred destruction of nodes and components
//  12. FrameEnd hooks (scene switches), then destruction again
class Engine {
  public:
    static constexpr double kFixedDeltaTime = 1.0 / 60.0;
    static constexpr int kMaxFixedSteps = 8;

    explicit Engine(const Clock& clock);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Runs one frame; a call from inside a frame is refused with an error.
    void Frame();

    // --- Time -------------------------------------------------------------
    // Scaled game time since start and this frame's scaled delta; inside a
    // fixed step they are the fixed-step time and kFixedDeltaTime.
    double Time() const { return _inFixedStep ? _fixedTime : _time; }
    float DeltaTime() const;
    // Real time since the engine started, unaffected by the time scale.
    double RealTime() const { return _times.realtime; }
    float UnscaledDeltaTime() const { return static_cast<float>(_unscaledDelta); }
    float FixedDeltaTime() const { return static_cast<float>(kFixedDeltaTime); }
    std::uint64_t FrameCount() const { return _times.frame; }
    float TimeScale() const { return _timeScale; }
    // Negative or non-finite scales are treated as 0.
    void SetTimeScale(float scale);
    bool InFixedStep() const { return _inFixedStep; }
    // The frame rate the host loop aims for; the engine only keeps it.
    int TargetFrameRate() const { return _targetFrameRate; }
    void SetTargetFrameRate(int fps) { _targetFrameRate = fps; }

    // --- Nodes ------------------------------------------------------------
    // A new active node under `parent`, or a root of the scene when null.
    Node* CreateNode(std::string name, Node* parent = nullptr);
    std::size_t RootCount() const { return _roots.size(); }
    Node* Root(std::size_t index) const;
    Node* FindRoot(std::string_view name) const;
    // A '/'-separated path whose first piece names a root ("Canvas/Label2").
    Node* Find(std::string_view path) const;
    // Destroys, now, every root not marked to survive scene changes. Only
    // for scene switches run from a FrameEnd hook or outside a frame.
    void DestroySceneNodes();
    // Destroys every node now, survivors included: application shutdown.
    void DestroyAllNodes();

    // Layers by name; "Default" is 0 and "UI" 5. Unknown names give -1.
    void DefineLayer(int layer, std::string name);
    int NameToLayer(std::string_view name) const;

    // --- Services ---------------------------------------------------------
    RoutineRunner& Routines() { return _routines; }
    Scheduler& Calls() { return _calls; }
    TweenPhase* GetTweenPhase() { return _tweens.get(); }
    void SetTweenPhase(std::unique_ptr<TweenPhase> tweens);

    HookHandle AddHook(FramePhase phase, std::function<void()> hook);
    void RemoveHook(HookHandle handle);

  private:
    friend class Node;
    friend class Behaviour;

    struct Hook {
        std::uint64_t id;
        FramePhase phase;
        std::function<void()> fn;
    };

    void AdvanceTime();
    void RunHooks(FramePhase phase);
    void RunFixedSteps();
    void RunStarts();
    template <typename Fn>
    void ForEachLive(Fn&& fn);
    void ProcessDestruction();
    void DestroySubtree(Node& node);
    void Retire(Behaviour& behaviour);

    // Called by nodes and components.
    void Register(Behaviour& behaviour);
    void Activate(Behaviour& behaviour);
    void Deactivate(Behaviour& behaviour);
    void QueueDestroy(Node& node);
    void QueueDestroy(Behaviour& behaviour);
    void AdoptRoot(std::unique_ptr<Node> node);
    std::unique_ptr<Node> ReleaseRoot(Node& node);
    void OnDeactivated();

    const Clock& _clock;
    double _clockStart;
    double _lastClock;
    RoutineRunner::Times _times{0, 0, 0};
    double _time = 0;
    double _fixedTime = 0;
    double _accumulator = 0;
    double _delta = 0;
    double _unscaledDelta = 0;
    float _timeScale = 1;
    int _targetFrameRate = 60;
    bool _inFixedStep = false;
    bool _inFrame = false;

    std::vector<std::unique_ptr<Node>> _roots;
    std::vector<Behaviour*> _behaviours;  // creation order; null = removed
    std::vector<Behaviour*> _unstarted;
    // Weak tokens guard entries whose object went down with an ancestor.
    std::vector<std::pair<Node*, std::weak_ptr<const void>>> _doomedNodes;
    std::vector<std::pair<Behaviour*, std::weak_ptr<const void>>> _doomedBehaviours;
    std::vector<std::unique_ptr<Hook>> _hooks;
    std::uint64_t _nextHookId = 1;
    std::vector<std::string> _layers;

    RoutineRunner _routines;
    Scheduler _calls;
    std::unique_ptr<TweenPhase> _tweens;
};

}  // namespace vexor::engine
