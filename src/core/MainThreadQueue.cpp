/*
 * Collects actions in three static queues and runs them from the component's matching engine
 * callbacks. Post appends under the lock, Drain swaps the batch out and runs it unlocked, and
 * Discard drops what still waits when the instance is destroyed.
 */
#include "core/MainThreadQueue.h"

#include <utility>

namespace vexor::core {

MainThreadQueue::Queue MainThreadQueue::s_update;
MainThreadQueue::Queue MainThreadQueue::s_lateUpdate;
MainThreadQueue::Queue MainThreadQueue::s_fixedUpdate;

void MainThreadQueue::initMainThreadQueue(bool /*visible*/) {
    if (i())
        return;
    Make();
}

void MainThreadQueue::executeInUpdate(Action action) {
    s_update.Post(std::move(action));
}

void MainThreadQueue::executeInLateUpdate(Action action) {
    s_lateUpdate.Post(std::move(action));
}

void MainThreadQueue::executeInFixedUpdate(Action action) {
    s_fixedUpdate.Post(std::move(action));
}

void MainThreadQueue::Update() {
    s_update.Drain();
}

void MainThreadQueue::LateUpdate() {
    s_lateUpdate.Drain();
}

void MainThreadQueue::FixedUpdate() {
    s_fixedUpdate.Drain();
}

void MainThreadQueue::OnDestroy() {
    // Read before the base call, which clears the instance; a duplicate being destroyed must leave
    // the queues alone.
    const bool wasInstance = i() == this;
    Singleton::OnDestroy();
    if (!wasInstance)
        return;
    // Nothing will run them, and they may point into the application that
    // is going away.
    s_update.Discard();
    s_lateUpdate.Discard();
    s_fixedUpdate.Discard();
}

void MainThreadQueue::Queue::Post(Action action) {
    std::lock_guard guard(_lock);
    _queued.push_back(std::move(action));
    _empty.store(false, std::memory_order_release);
}

void MainThreadQueue::Queue::Drain() {
    // Skips the lock on idle passes. The flag changes only under the lock, and a post that lands
    // just after this check waits for the next pass.
    if (_empty.load(std::memory_order_acquire))
        return;
    {
        std::lock_guard guard(_lock);
        std::swap(_working, _queued);
        _empty.store(true, std::memory_order_release);
    }
    for (Action& action : _working) {
        if (action)
            action();
    }
    // Keeps the capacity for the next pass, releases what the actions held.
    _working.clear();
}

void MainThreadQueue::Queue::Discard() {
    // Declared outside the locked block so that the actions are destroyed after unlocking; one
    // whose destructor posts to this queue would otherwise deadlock.
    std::vector<Action> dropped;
    {
        std::lock_guard guard(_lock);
        std::swap(dropped, _queued);
        _empty.store(true, std::memory_order_release);
    }
}

}  // namespace vexor::core
