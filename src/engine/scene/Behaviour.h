#pragma once

#include <cstddef>
#include <functional>

#include "engine/scene/Object.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Scheduler.h"

namespace vexor::engine {

class Engine;
class Node;

// A component: owned by one node, driven by the engine's lifecycle.
//
//   Awake      once, when created on an active node (else at first activation)
//   OnEnable   each time it becomes enabled and active in the hierarchy
//   Start      once, before its first FixedUpdate/Update
//   FixedUpdate, Update, LateUpdate   while enabled and active
//   OnDisable  each time it stops being enabled and active
//   OnDestroy  once, at the end of the frame it was destroyed in
//
// Data components (images, texts, ...) derive from it too and override
// nothing.
class Behaviour : public Object {
  public:
    ~Behaviour() override = default;

    Node& GetNode() const { return *_node; }
    Engine& GetEngine() const;

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    // Removes this component at the end of the frame.
    void Destroy();

    template <typename T>
    T* GetComponent() const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;

    // A routine owned by this component: it ends when the component or its
    // node is destroyed, or its node is deactivated (disabling the component
    // alone keeps it running). Starting on an inactive node fails.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Delayed and repeating calls on scaled time, cancelled when this
    // component is destroyed.
    CallHandle Invoke(float delay, std::function<void()> call);
    CallHandle InvokeRepeating(float delay, float interval, std::function<void()> call);
    void CancelInvoke(CallHandle handle);
    void CancelInvokes();

  protected:
    Behaviour() = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

  private:
    friend class Engine;
    friend class Node;

    Node* _node = nullptr;
    std::size_t _slot = 0;  // index in the engine's update list
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _live = false;  // OnEnable ran without a matching OnDisable
    bool _destroying = false;
};

}  // namespace vexor::engine

// Node completes the component accessors above.
#include "engine/scene/Node.h"
