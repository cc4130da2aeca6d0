/*
 * Keeps three callback lists and runs each in registration order. A callback registered while its
 * own list runs waits for that list's next run. Unregistering outside a run erases at once; during
 * one it goes to a pending list, which a routine works off at the end of the frame.
 */
#include "core/UpdateManager.h"

#include <algorithm>

namespace vexor::core {

void UpdateManager::RegisterUpdate(const UpdateCallback& callback) {
    Register(_updates, callback);
}

void UpdateManager::RegisterFixedUpdate(const UpdateCallback& callback) {
    Register(_fixedUpdates, callback);
}

void UpdateManager::RegisterLateUpdate(const UpdateCallback& callback) {
    Register(_lateUpdates, callback);
}

void UpdateManager::UnregisterUpdate(const UpdateCallback& callback) {
    Unregister(_updates, _pendingUnregisterUpdates, callback);
}

void UpdateManager::UnregisterFixedUpdate(const UpdateCallback& callback) {
    Unregister(_fixedUpdates, _pendingUnregisterFixedUpdates, callback);
}

void UpdateManager::UnregisterLateUpdate(const UpdateCallback& callback) {
    Unregister(_lateUpdates, _pendingUnregisterLateUpdates, callback);
}

void UpdateManager::Register(List& list, const UpdateCallback& callback) {
    // A callback already in the list is ignored, so it runs once per pass however often it is
    // registered.
    if (std::find(list.begin(), list.end(), callback) == list.end())
        list.push_back(callback);
}

void UpdateManager::Unregister(List& list, List& pending, const UpdateCallback& callback) {
    // The three lists share this flag, so a removal from another list than the running one is
    // deferred too.
    if (!_updating) {
        std::erase(list, callback);
        return;
    }
    pending.push_back(callback);
    scheduleEndOfFrameCleanup();
}

void UpdateManager::Run(List& list) {
    _updating = true;
    // Registrations during the run append past `count`; removals are deferred,
    // so indices below it stay valid. The copy survives a reallocation.
    const std::size_t count = list.size();
    for (std::size_t index = 0; index < count; ++index) {
        const UpdateCallback callback = list[index];
        if (!callback.IsInert())
            callback.Invoke();
    }
    _updating = false;
}

void UpdateManager::scheduleEndOfFrameCleanup() {
    // One routine serves all removals queued until it runs; UnregisterPendingUpdates clears the
    // flag so that the next removal starts a new one.
    if (_eofCleanup)
        return;
    _eofCleanup = true;
    StartRoutine(CleanupAtEndOfFrame());
}

engine::Routine UpdateManager::CleanupAtEndOfFrame() {
    co_await engine::EndOfFrame();
    UnregisterPendingUpdates();
}

void UpdateManager::UnregisterPendingUpdates() {
    // The pairs are copies, so they hold pointers; the erasing and clearing then reach the member
    // lists themselves.
    for (auto [list, pending] : {std::pair{&_updates, &_pendingUnregisterUpdates},
                                 std::pair{&_fixedUpdates, &_pendingUnregisterFixedUpdates},
                                 std::pair{&_lateUpdates, &_pendingUnregisterLateUpdates}}) {
        for (const UpdateCallback& callback : *pending)
            std::erase(*list, callback);
        pending->clear();
    }
    _eofCleanup = false;
}

}  // namespace vexor::core
