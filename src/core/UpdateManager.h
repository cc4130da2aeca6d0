#pragma once

#include <vector>

#include "core/BoundMethod.h"
#include "core/Singleton.h"
#include "engine/scene/Routine.h"

namespace vexor::core {

// A per-frame, fixed-step or late callback: a receiver's method taking
// nothing.
using UpdateCallback = BoundMethod<>;

// Per-frame, fixed-step and late callbacks for objects that are not engine
// components, or that want them only while a view is open. Registrations
// persist across scene changes, so an owner unregisters before it goes.
//
// While any list runs, unregistering is deferred to the end of the frame: the
// callback keeps running in that run and in further runs of its list in the
// same frame (the fixed list may run several times), and registering it
// again before the end of the frame does not keep it. A callback registered
// during a run is first called in the next run.
class UpdateManager : public Singleton<UpdateManager> {
  public:
    // No duplicates: a callback already in the list is not added again.
    void RegisterUpdate(const UpdateCallback& callback);
    void RegisterFixedUpdate(const UpdateCallback& callback);
    void RegisterLateUpdate(const UpdateCallback& callback);

    void UnregisterUpdate(const UpdateCallback& callback);
    void UnregisterFixedUpdate(const UpdateCallback& callback);
    void UnregisterLateUpdate(const UpdateCallback& callback);

  protected:
    void Update() override { Run(_updates); }
    void FixedUpdate() override { Run(_fixedUpdates); }
    void LateUpdate() override { Run(_lateUpdates); }

  private:
    using List = std::vector<UpdateCallback>;

    void Register(List& list, const UpdateCallback& callback);
    void Unregister(List& list, List& pending, const UpdateCallback& callback);
    void Run(List& list);
    void scheduleEndOfFrameCleanup();
    engine::Routine CleanupAtEndOfFrame();
    void UnregisterPendingUpdates();

    List _updates;
    List _fixedUpdates;
    List _lateUpdates;
    List _pendingUnregisterUpdates;
    List _pendingUnregisterFixedUpdates;
    List _pendingUnregisterLateUpdates;
    bool _updating = false;
    bool _eofCleanup = false;
};

}  // namespace vexor::core
