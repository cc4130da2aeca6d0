/*
 * Drives coroutines as tasks. Start takes over a routine's frame, ties its promise to a
 * RoutineTask and resumes it at once; a wait then stores the suspended frame and its condition in
 * that task, and RunPass resumes the frame once Due agrees. Nested routines share the task of the
 * routine awaiting them, so a chain has a single current wait. Stopping sets a flag, and Release
 * destroys the frame immediately or, if it is executing, once control is back in Resume. Finished
 * tasks stay listed until the outermost pass ends.
 */
#include "engine/scene/Routine.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "common/Log.h"
#include "engine/scene/Node.h"

namespace vexor::engine {

// State of one started routine. Promises and running code keep raw pointers to it, which stay
// valid while the task list grows because each task is a separate heap allocation.
struct RoutineTask {
    std::uint64_t id = 0;
    // The outermost frame, the one Release destroys; `leaf` is the innermost suspended one, the
    // one Resume continues.
    Routine::Handle root;
    std::coroutine_handle<> leaf;
    WaitKind kind = WaitKind::None;
    double until = 0;
    std::function<bool()> predicate;
    std::uint64_t frame = 0;   // frame in which the current wait began
    std::uint64_t serial = 0;  // order in which waits began
    std::weak_ptr<const void> ownerAlive;
    const Object* owner = nullptr;
    const Node* node = nullptr;
    std::weak_ptr<const void> nodeAlive;
    RoutineRunner* runner = nullptr;
    const RoutineRunner::Times* times = nullptr;
    std::uint64_t* serialCounter = nullptr;
    bool running = false;
    bool stopped = false;
    bool done = false;
};

// The returned handle is resumed next: the awaiting routine after a nested one ends, or a no-op
// that hands control back to Resume when there is no parent.
std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle self) noexcept {
    promise_type& promise = self.promise();
    // A failed nested routine ends the whole chain instead of resuming it.
    if (promise.continuation && !promise.task->stopped)
        return promise.continuation;
    return std::noop_coroutine();
}

// Rethrows only to learn the exception's type for the log. The stopped flag then keeps
// FinalAwaiter from resuming the parent and makes Resume release the task.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& error) {
        Log::Error("engine", "routine stopped by an exception: ", error.what());
    } catch (...) {
        Log::Error("engine", "routine stopped by an unknown exception");
    }
    if (task)
        task->stopped = true;
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (_handle)
            _handle.destroy();
        _handle = std::exchange(other._handle, {});
    }
    return *this;
}

Routine::~Routine() {
    if (_handle)
        _handle.destroy();
}

// Returning the nested handle starts it right away. In `co_await Fade()` the temporary Routine
// lives in the parent's frame, so destroying the root frame also destroys the nested one.
std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
    _handle.promise().task = parent.promise().task;
    _handle.promise().continuation = parent;
    return _handle;
}

void WaitAwaiter::await_suspend(Routine::Handle self) {
    RoutineTask& task = *self.promise().task;
    task.leaf = self;
    task.kind = kind;
    task.frame = task.times->frame;
    // Numbers waits across the whole runner, letting a pass tell those begun before it from those
    // begun during it.
    task.serial = ++*task.serialCounter;
    // NaN or infinity would give a deadline that is never reached or meaningless; as 0 it is due
    // on the next frame.
    const double span = std::isfinite(seconds) ? seconds : 0;
    if (kind == WaitKind::Seconds)
        task.until = task.times->time + span;
    if (kind == WaitKind::Realtime)
        task.until = task.times->realtime + span;
    task.predicate = std::move(predicate);
}

RoutineRunner::RoutineRunner(const Times& times) : _times(times) {}

RoutineRunner::~RoutineRunner() {
    StopAll();
}

void RoutineRunner::StopAll() {
    StopWhere([](const RoutineTask&) { return true; });
}

RoutineHandle RoutineRunner::Start(Routine routine, const Object* owner, const Node* ownerNode) {
    if (!routine._handle)
        return {};
    if (ownerNode && !ownerNode->ActiveInHierarchy()) {
        Log::Warning("engine", "routine not started: node '", ownerNode->Name(), "' is inactive");
        return {};
    }
    auto task = std::make_unique<RoutineTask>();
    task->id = _nextId++;
    task->root = routine.Release();
    task->leaf = task->root;
    task->owner = owner;
    if (owner)
        task->ownerAlive = owner->AliveToken();
    task->node = ownerNode;
    if (ownerNode)
        task->nodeAlive = ownerNode->AliveToken();
    task->runner = this;
    task->times = &_times;
    task->serialCounter = &_serial;
    // Must precede the first Resume, since the awaiters reach the task through the promise.
    task->root.promise().task = task.get();
    RoutineTask& started = *task;
    // Listed before it runs, so code in the routine's first step can already stop it by owner.
    _tasks.push_back(std::move(task));
    Resume(started);
    return {started.id};
}

// While `running` is set, stop calls only raise the flag, because a frame cannot be destroyed
// while it is executing. The check afterwards does the release, for a stop as well as for a normal
// end.
void RoutineRunner::Resume(RoutineTask& task) {
    task.running = true;
    task.kind = WaitKind::None;
    task.leaf.resume();
    task.running = false;
    if (task.stopped || task.root.done())
        Release(task);
}

void RoutineRunner::Release(RoutineTask& task) {
    task.done = true;
    task.stopped = true;
    // Cleared first: destroying the frame runs user destructors that may
    // stop this routine again.
    if (auto root = std::exchange(task.root, {}))
        root.destroy();
}

void RoutineRunner::Stop(RoutineHandle handle) {
    for (auto& task : _tasks) {
        if (task->id != handle.id || task->done)
            continue;
        task->stopped = true;
        if (!task->running)
            Release(*task);
        return;
    }
}

// Tasks are marked rather than erased, so the indices of a pass in progress stay correct even when
// a routine it resumed stops others.
template <typename Pred>
void RoutineRunner::StopWhere(Pred&& pred) {
    // Index loop: releasing runs destructors that may start new routines.
    for (std::size_t i = 0; i < _tasks.size(); ++i) {
        RoutineTask& task = *_tasks[i];
        if (task.done || !pred(task))
            continue;
        task.stopped = true;
        if (!task.running)
            Release(task);
    }
}

void RoutineRunner::StopOwnedBy(const Object* owner) {
    StopWhere([owner](const RoutineTask& t) { return t.owner == owner; });
}

void RoutineRunner::StopInactive() {
    StopWhere([](const RoutineTask& t) {
        // The token is tested before the node is touched, as the pointer may dangle; destroyed
        // nodes are left to StopDead.
        return t.node && !t.nodeAlive.expired() && !t.node->ActiveInHierarchy();
    });
}

void RoutineRunner::StopDead() {
    StopWhere([](const RoutineTask& t) {
        return (t.owner && t.ownerAlive.expired()) || (t.node && t.nodeAlive.expired());
    });
}

bool RoutineRunner::IsRunning(RoutineHandle handle) const {
    return std::any_of(_tasks.begin(), _tasks.end(),
                       [&](const auto& task) { return task->id == handle.id && !task->done; });
}

std::size_t RoutineRunner::Count() const {
    return static_cast<std::size_t>(
        std::count_if(_tasks.begin(), _tasks.end(), [](const auto& task) { return !task->done; }));
}

bool RoutineRunner::Due(const RoutineTask& task, bool endOfFrame, std::uint64_t serialLimit) const {
    // The serial limit matters most for EndOfFrame, which skips the frame check below: with a
    // limit of 7, a wait numbered 8 that began in this pass is left for a later one.
    if (task.done || task.running || task.serial > serialLimit)
        return false;
    if (task.kind == WaitKind::EndOfFrame)
        return endOfFrame;
    // A wait begun in frame 10 is first considered in frame 11, even with a zero duration.
    if (endOfFrame || task.frame >= _times.frame)
        return false;
    switch (task.kind) {
        case WaitKind::Seconds:
            return _times.time >= task.until;
        case WaitKind::Realtime:
            return _times.realtime >= task.until;
        case WaitKind::Until:
            // An empty predicate counts as already satisfied.
            return !task.predicate || task.predicate();
        case WaitKind::NextFrame:
            return true;
        default:
            return false;
    }
}

void RoutineRunner::RunPass(bool endOfFrame) {
    // Waits begun during this pass are checked from the next pass on.
    const std::uint64_t serialLimit = _serial;
    ++_passDepth;
    // Routines started during the pass land beyond this count and are not visited by it.
    const std::size_t count = _tasks.size();
    for (std::size_t i = 0; i < count; ++i) {
        RoutineTask& task = *_tasks[i];
        // The predicate may stop the routine; check again before resuming.
        if (Due(task, endOfFrame, serialLimit) && !task.stopped)
            Resume(task);
    }
    --_passDepth;
    // A nested pass must not erase, since that would shift the entries the outer loop is still
    // indexing.
    if (_passDepth == 0) {
        std::erase_if(_tasks, [](const auto& task) { return task->done; });
    }
}

void RoutineRunner::RunFramePass() {
    RunPass(false);
}

void RoutineRunner::RunEndOfFramePass() {
    RunPass(true);
}

}  // namespace vexor::engine
