/*
 * Drives the game frame by frame and takes components through their lifecycle. Frame() advances
 * time, then walks the registered components and the hooks phase by phase. Nodes and components
 * report changes through Activate, Deactivate and QueueDestroy, and the flags `_awoken`, `_live`
 * and `_started` decide which callbacks a component still gets. Destruction is only queued during
 * a frame; ProcessDestruction later runs the last callbacks and frees the objects, so the walks do
 * not lose entries under them.
 */
#include "engine/scene/Engine.h"

#include <algorithm>
#include <cmath>

#include "common/Log.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Node.h"

namespace vexor::engine {
namespace {

// Frame deltas of 1/60 s summed in doubles land a hair below a whole step.
constexpr double kStepTolerance = 1e-9;

// Visits a parent before its children. ChildCount is read again on each turn, so children appended
// by `fn` are visited too.
template <typename T>
void ForEachInSubtree(Node& node, T&& fn) {
    fn(node);
    for (std::size_t i = 0; i < node.ChildCount(); ++i)
        ForEachInSubtree(*node.Child(i), fn);
}

}  // namespace

Engine::Engine(const Clock& clock)
    : _clock(clock),
      _clockStart(clock.Now()),
      _lastClock(_clockStart),
      _layers(32),
      _routines(_times),
      _calls(_time) {
    _layers[0] = "Default";
    _layers[5] = "UI";
}

Engine::~Engine() {
    // Components see OnDisable/OnDestroy while every service still exists.
    DestroyAllNodes();
    _routines.StopAll();
    if (_tweens)
        _tweens->KillAll();
}

void Engine::SetTweenPhase(std::unique_ptr<TweenPhase> tweens) {
    if (_tweens)
        _tweens->KillAll();
    _tweens = std::move(tweens);
}

void Engine::DestroyAllNodes() {
    // Destroy only queues the root, so `_roots` does not change during this loop; the removal
    // happens in ProcessDestruction.
    for (const auto& root : _roots)
        root->Destroy();
    ProcessDestruction();
}

void Engine::Frame() {
    if (_inFrame) {
        Log::Error("engine", "Frame() called from inside a frame; ignored");
        return;
    }
    _inFrame = true;
    AdvanceTime();
    RunHooks(FramePhase::BeginFrame);
    RunStarts();
    RunFixedSteps();
    RunStarts();
    ForEachLive([](Behaviour& b) { b.Update(); });
    _routines.RunFramePass();
    _calls.Run();
    if (_tweens)
        _tweens->Run(_delta, _unscaledDelta);
    ForEachLive([](Behaviour& b) { b.LateUpdate(); });
    RunHooks(FramePhase::Render);
    _routines.RunEndOfFramePass();
    ProcessDestruction();
    RunHooks(FramePhase::FrameEnd);
    ProcessDestruction();
    // Removed hooks are erased only here, when no RunHooks loop of this frame is still indexing
    // the list.
    std::erase_if(_hooks, [](const auto& hook) { return hook->id == 0; });
    _inFrame = false;
}

float Engine::DeltaTime() const {
    return static_cast<float>(_inFixedStep ? kFixedDeltaTime : _delta);
}

void Engine::SetTimeScale(float scale) {
    _timeScale = std::isfinite(scale) && scale > 0 ? scale : 0;
}

void Engine::AdvanceTime() {
    const double now = _clock.Now();
    double real = now - _lastClock;
    // A clock that jumps back counts as no time passed, but its reading is still taken as the new
    // base. With a last reading of 10, a reading of 4 gives 0 and the next one of 4.5 gives 0.5.
    if (!std::isfinite(real) || real < 0)
        real = 0;
    if (std::isfinite(now))
        _lastClock = now;
    ++_times.frame;
    _times.realtime += real;
    _unscaledDelta = real;
    _delta = real * _timeScale;
    _time += _delta;
    _times.time = _time;
    _accumulator += _delta;
}

void Engine::RunFixedSteps() {
    int steps = 0;
    // Takes whole steps out of the accumulator and leaves the remainder for later frames. A first
    // frame of 0.25 s at scale 1 holds 15 steps: 8 run and bring fixed time to about 0.133, then
    // the remaining 0.117 s is dropped and fixed time jumps to 0.25.
    while (_accumulator + kStepTolerance >= kFixedDeltaTime && steps < kMaxFixedSteps) {
        _accumulator -= kFixedDeltaTime;
        _fixedTime += kFixedDeltaTime;
        _inFixedStep = true;
        ForEachLive([](Behaviour& b) { b.FixedUpdate(); });
        RunHooks(FramePhase::FixedStep);
        _inFixedStep = false;
        ++steps;
    }
    // After a stall, drop the backlog instead of spiralling; fixed time and
    // frame time stay level (fixed time + accumulator = time).
    if (_accumulator + kStepTolerance >= kFixedDeltaTime) {
        _fixedTime = _time;
        _accumulator = 0;
    }
    // The tolerance lets a step run when the accumulator is a hair short, which leaves it slightly
    // below zero.
    _accumulator = std::max(_accumulator, 0.0);
}

void Engine::RunHooks(FramePhase phase) {
    // The count is taken up front, so a hook added by a running hook waits until the phase next
    // runs. Hooks are held by pointer, so `hook` stays valid when the list grows.
    const std::size_t count = _hooks.size();
    for (std::size_t i = 0; i < count; ++i) {
        Hook& hook = *_hooks[i];
        if (hook.id != 0 && hook.phase == phase)
            hook.fn();
    }
}

void Engine::RunStarts() {
    // Start may add components; those queue behind and start in this pass.
    for (std::size_t i = 0; i < _unstarted.size(); ++i) {
        Behaviour* behaviour = _unstarted[i];
        // Entries that are not live are dropped from the list with the rest. Activate queues them
        // again when they next go live, since `_started` is still false.
        if (behaviour->_started || !behaviour->_live)
            continue;
        behaviour->_started = true;
        behaviour->Start();
    }
    _unstarted.clear();
}

// Indexes up to the size at the start because a callback may register components and reallocate
// the list. Null slots belong to retired components, and the `_started` test keeps Update from
// running ahead of Start.
template <typename Fn>
void Engine::ForEachLive(Fn&& fn) {
    const std::size_t count = _behaviours.size();
    for (std::size_t i = 0; i < count; ++i) {
        Behaviour* behaviour = _behaviours[i];
        if (behaviour && behaviour->_started && behaviour->_live)
            fn(*behaviour);
    }
}

Node* Engine::CreateNode(std::string name, Node* parent) {
    auto node = std::unique_ptr<Node>(new Node(*this, std::move(name)));
    Node* raw = node.get();
    if (parent) {
        raw->_parent = parent;
        // Copied without any callbacks, as a new node has no components to notify.
        raw->_activeInHierarchy = parent->_activeInHierarchy;
        parent->_children.push_back(std::move(node));
    } else {
        _roots.push_back(std::move(node));
    }
    return raw;
}

Node* Engine::Root(std::size_t index) const {
    return index < _roots.size() ? _roots[index].get() : nullptr;
}

Node* Engine::FindRoot(std::string_view name) const {
    for (const auto& root : _roots) {
        if (root->Name() == name)
            return root.get();
    }
    return nullptr;
}

// "Canvas/Panel/Label" finds the root "Canvas" and hands "Panel/Label" to Node::Find. Without a
// slash the root itself is the result, while "Canvas/" passes on an empty path and gives null.
Node* Engine::Find(std::string_view path) const {
    const auto slash = path.find('/');
    Node* root = FindRoot(path.substr(0, slash));
    if (!root || slash == std::string_view::npos)
        return root;
    return root->Find(path.substr(slash + 1));
}

void Engine::DestroySceneNodes() {
    for (const auto& root : _roots) {
        if (!root->SurvivesSceneChange())
            root->Destroy();
    }
    ProcessDestruction();
}

void Engine::DefineLayer(int layer, std::string name) {
    if (layer < 0 || layer >= static_cast<int>(_layers.size())) {
        Log::Error("engine", "layer ", layer, " is out of range 0..31");
        return;
    }
    _layers[static_cast<std::size_t>(layer)] = std::move(name);
}

int Engine::NameToLayer(std::string_view name) const {
    // Layers without a name hold empty strings, so an empty name would otherwise match the first
    // of them.
    if (name.empty())
        return -1;
    const auto it = std::find(_layers.begin(), _layers.end(), name);
    return it == _layers.end() ? -1 : static_cast<int>(it - _layers.begin());
}

HookHandle Engine::AddHook(FramePhase phase, std::function<void()> hook) {
    // Ids start at 1, which leaves 0 free to mark a removed hook and an empty handle.
    const std::uint64_t id = _nextHookId++;
    _hooks.push_back(std::make_unique<Hook>(Hook{id, phase, std::move(hook)}));
    return {id};
}

void Engine::RemoveHook(HookHandle handle) {
    // Marked only: the hook may be the one running right now.
    for (auto& hook : _hooks) {
        if (hook->id == handle.id)
            hook->id = 0;
    }
}

void Engine::Register(Behaviour& behaviour) {
    behaviour._slot = _behaviours.size();
    _behaviours.push_back(&behaviour);
}

// Awake needs only an active node, so a disabled component still gets it, once. OnEnable also
// needs the component to be enabled.
void Engine::Activate(Behaviour& behaviour) {
    if (!behaviour.IsAlive() || !behaviour._node->ActiveInHierarchy())
        return;
    if (!behaviour._awoken) {
        behaviour._awoken = true;
        behaviour.Awake();
    }
    // Checked after Awake, because Awake may have disabled the component, deactivated its node or
    // already brought it live through a nested call.
    if (behaviour._live || !behaviour.IsActiveAndEnabled())
        return;
    behaviour._live = true;
    if (!behaviour._started)
        _unstarted.push_back(&behaviour);
    behaviour.OnEnable();
}

void Engine::Deactivate(Behaviour& behaviour) {
    if (!behaviour._live)
        return;
    // Cleared before the callback, so a nested Deactivate from OnDisable returns early instead of
    // repeating it.
    behaviour._live = false;
    behaviour.OnDisable();
}

void Engine::QueueDestroy(Node& node) {
    _doomedNodes.emplace_back(&node, node.AliveToken());
}

void Engine::QueueDestroy(Behaviour& behaviour) {
    _doomedBehaviours.emplace_back(&behaviour, behaviour.AliveToken());
}

void Engine::OnDeactivated() {
    _routines.StopInactive();
}

void Engine::AdoptRoot(std::unique_ptr<Node> node) {
    _roots.push_back(std::move(node));
}

// The node must be in `_roots`, since the search result is used unchecked. Ownership passes to the
// caller, and dropping the returned pointer frees the node.
std::unique_ptr<Node> Engine::ReleaseRoot(Node& node) {
    const auto it = std::find_if(_roots.begin(), _roots.end(),
                                 [&](const auto& root) { return root.get() == &node; });
    std::unique_ptr<Node> released = std::move(*it);
    _roots.erase(it);
    return released;
}

// OnDestroy is skipped for a component that never got Awake. The slot is set to null rather than
// erased, so the other components' `_slot` values and any running index stay right until
// ProcessDestruction compacts the list.
void Engine::Retire(Behaviour& behaviour) {
    Deactivate(behaviour);
    if (behaviour._awoken)
        behaviour.OnDestroy();
    behaviour.MarkDestroyed();
    _behaviours[behaviour._slot] = nullptr;
    if (!behaviour._started)
        std::erase(_unstarted, &behaviour);
}

void Engine::ProcessDestruction() {
    // Callbacks may destroy more; run until nothing is left.
    while (!_doomedBehaviours.empty() || !_doomedNodes.empty()) {
        // The queue is swapped out first, so callbacks add to a fresh list and not to the one
        // being iterated.
        auto behaviours = std::exchange(_doomedBehaviours, {});
        for (auto& [doomed, alive] : behaviours) {
            if (alive.expired())
                continue;
            Behaviour* behaviour = doomed;
            Retire(*behaviour);
            auto& owned = behaviour->_node->_components;
            std::erase_if(owned, [&](const auto& c) { return c.get() == behaviour; });
        }
        auto nodes = std::exchange(_doomedNodes, {});
        for (auto& [node, alive] : nodes) {
            if (!alive.expired())
                DestroySubtree(*node);
        }
        _routines.StopDead();
    }
    std::erase(_behaviours, nullptr);
    // Retire finds a component's entry through `_slot`, so the slots must be renumbered once the
    // nulls are gone.
    for (std::size_t i = 0; i < _behaviours.size(); ++i)
        _behaviours[i]->_slot = i;
}

void Engine::DestroySubtree(Node& node) {
    // Mark everything first so callbacks cannot queue parts of it again.
    ForEachInSubtree(node, [](Node& n) {
        n._destroying = true;
        for (auto& component : n._components)
            component->_destroying = true;
    });
    // A separate walk, so it finishes calling OnDisable across the subtree before the next one
    // starts calling OnDestroy. Retire's own Deactivate then finds `_live` already false.
    ForEachInSubtree(node, [this](Node& n) {
        for (std::size_t i = 0; i < n._components.size(); ++i)
            Deactivate(*n._components[i]);
    });
    ForEachInSubtree(node, [this](Node& n) {
        for (std::size_t i = 0; i < n._components.size(); ++i) {
            if (n._components[i]->IsAlive())
                Retire(*n._components[i]);
        }
        n.MarkDestroyed();
    });
    // Must come last: taking the node out of its owner's list frees it, together with the children
    // and components it owns.
    if (Node* parent = node._parent) {
        std::erase_if(parent->_children, [&](const auto& c) { return c.get() == &node; });
    } else {
        ReleaseRoot(node);
    }
}

}  // namespace vexor::engine
