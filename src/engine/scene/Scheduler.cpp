/*
 * Keeps a flat list of timed calls and runs the due ones against a clock that the scheduler only
 * refers to. Adding a call stamps it with an absolute due time. Cancelling only marks entries, and
 * Run alone erases them, at its end, so a call may add or cancel others while the list is being
 * walked.
 */
#include "engine/scene/Scheduler.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Object.h"

namespace vexor::engine {
namespace {

// NaN and infinity also become 0, so such a delay means due at the next Run.
double NonNegative(double seconds) {
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

}  // namespace

CallHandle Scheduler::After(double delay, std::function<void()> call, const Object* owner) {
    return Add(delay, -1, std::move(call), owner);
}

CallHandle Scheduler::Every(double delay, double interval, std::function<void()> call,
                            const Object* owner) {
    // Run reads a negative interval as "once", so -5 is stored as 0 and still repeats.
    return Add(delay, NonNegative(interval), std::move(call), owner);
}

CallHandle Scheduler::Add(double delay, double interval, std::function<void()> call,
                          const Object* owner) {
    if (!call)
        return {};
    Call entry{_nextId++, _time + NonNegative(delay), interval, std::move(call), owner, {}};
    // The token tells when the owner is gone without following the raw pointer, which may dangle
    // by then.
    if (owner)
        entry.ownerAlive = owner->AliveToken();
    _calls.push_back(std::move(entry));
    return {_calls.back().id};
}

void Scheduler::Cancel(CallHandle handle) {
    for (auto& call : _calls) {
        if (call.id == handle.id)
            call.cancelled = true;
    }
}

void Scheduler::CancelOwnedBy(const Object* owner) {
    for (auto& call : _calls) {
        if (call.owner == owner)
            call.cancelled = true;
    }
}

bool Scheduler::IsPending(CallHandle handle) const {
    return std::any_of(_calls.begin(), _calls.end(), [&](const Call& call) {
        return call.id == handle.id && !call.cancelled &&
               !(call.owner && call.ownerAlive.expired());
    });
}

std::size_t Scheduler::Count() const {
    return static_cast<std::size_t>(std::count_if(
        _calls.begin(), _calls.end(), [](const Call& call) { return !call.cancelled; }));
}

void Scheduler::Run() {
    // Calls added while running wait for the next frame; entries are read by
    // index because a call may append to the list.
    const std::size_t count = _calls.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (_calls[i].owner && _calls[i].ownerAlive.expired())
            _calls[i].cancelled = true;
        if (_calls[i].cancelled || _time < _calls[i].due)
            continue;
        const bool repeating = _calls[i].interval >= 0;
        // Called from a local, because an append during the call may reallocate the list and move
        // the entry.
        auto fn = std::move(_calls[i].fn);
        if (repeating) {
            // Counted from the old due time: due 1.0 with interval 0.5, run at 2.2, is next due at
            // 1.5.
            _calls[i].due += _calls[i].interval;
        } else {
            _calls[i].cancelled = true;
        }
        fn();
        if (repeating && !_calls[i].cancelled)
            _calls[i].fn = std::move(fn);
    }
    std::erase_if(_calls, [](const Call& call) { return call.cancelled; });
}

}  // namespace vexor::engine
