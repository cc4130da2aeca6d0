/*
 * Turns a goal into one direction per step and keeps each input until the server has applied it.
 * Confirm moves the window's start, WalkTo sets the direction, and SendInputs then stores it and
 * sends the whole window. The window runs from _confirmed up to, not including, _next, and an
 * input lives in slot id % kRing; at most 25 wait in 64 slots, so none is overwritten while
 * unconfirmed.
 */
#include "server/bots/Mover.h"

#include <algorithm>
#include <cmath>

namespace vexor::server::bots {

namespace {

constexpr float kWaypointReached = 0.35f;
constexpr float kArrived = 0.12f;

float Length(Vec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

}  // namespace

Mover::Mover(const BotKnowledge& knowledge, BotRandom& random, LatencyHistogram& latency)
    : _k(knowledge), _random(random), _latency(latency) {
    _offsets.reserve(kMaxUnconfirmed);
}

void Mover::Confirm(Vec2 position, uint32_t appliedInputs, double now) {
    _server = position;
    // A count above _next would read slots of unsent inputs and make _next - _confirmed wrap in
    // SendInputs.
    const uint32_t applied = std::min(appliedInputs, _next);
    // Starting at the later of the two measures each input once and skips those sent before
    // Respawned.
    for (uint32_t id = std::max(_confirmed, _latencyFrom); id < applied; ++id)
        _latency.Add(now - _sentAt[id % kRing]);
    _confirmed = std::max(_confirmed, applied);
}

void Mover::Respawned() {
    _latencyFrom = _next;
    _route.clear();
}

Vec2 Mover::Predicted() const {
    Vec2 p = _server;
    // At speed 5 a full-length input adds about 0.083, so three waiting ones put the bot 0.25
    // ahead of the server's position.
    for (uint32_t id = _confirmed; id < _next; ++id) {
        const auto v = _inputs[id % kRing];
        p.x += v.x * _speed * static_cast<float>(kStep);
        p.y += v.y * _speed * static_cast<float>(kStep);
    }
    return p;
}

void Mover::WalkTo(Vec2 goal, double now) {
    const Vec2 at = Predicted();
    // A running sidestep ignores the goal, or the next step would steer straight back into the
    // wall.
    if (now < _unstickUntil) {
        _direction = _unstick;
        return;
    }
    // Stuck against a wall: a short random sidestep, then a fresh route.
    if (game::Distance(at, _progressFrom) > 0.3f) {
        _progressFrom = at;
        _progressAt = now;
    } else if (now - _progressAt > 1.0 && game::Distance(at, goal) > 0.5f) {
        const double angle = _random.Uniform(0, 6.283);
        _unstick = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
        _unstickUntil = now + 0.4;
        _progressAt = now;
        _route.clear();
        _direction = _unstick;
        return;
    }
    // A goal that drifts by up to 1 keeps its route, which spares a search every step; the 3
    // second limit still refreshes it.
    if (_route.empty() || game::Distance(goal, _routeGoal) > 1.0f || now - _routedAt > 3) {
        _route = _k.Route(at, goal);
        _routeIndex = 0;
        _routeGoal = goal;
        _routedAt = now;
    }
    // The last waypoint is not skipped, so the final approach continues to kArrived instead of
    // ending at the wider kWaypointReached.
    while (_routeIndex + 1 < _route.size() &&
           game::Distance(at, _route[_routeIndex]) < kWaypointReached)
        ++_routeIndex;
    const Vec2 to = _route[_routeIndex] - at;
    const float length = Length(to);
    // Leaves the zero direction set by the last SendInputs, so the bot stands still, and avoids
    // dividing by a length near zero.
    if (length < kArrived)
        return;
    _direction = {to.x / length, to.y / length};
}

void Mover::SendInputs(protocol::GameMessageSink& sink, double now) {
    // With a full window this step's direction is dropped, but the waiting inputs are still resent
    // below.
    if (_next - _confirmed < kMaxUnconfirmed) {
        _inputs[_next % kRing] = _direction;
        _sentAt[_next % kRing] = now;
        ++_next;
    }
    _direction = {};
    _builder.Clear();
    _offsets.clear();
    for (uint32_t id = _confirmed; id < _next; ++id) {
        const auto v = _inputs[id % kRing];
        _offsets.push_back(UDPPackets::CreateVector2(_builder, v.x, v.y));
    }
    // _confirmed tells which id the first vector has: with 40 confirmed and _next at 43, the
    // message carries inputs 40, 41 and 42.
    _builder.Finish(
        UDPPackets::CreateInputState(_builder, _confirmed, _builder.CreateVector(_offsets)));
    sink.Send(protocol::GameUDPEndpoints::InputState,
              {_builder.GetBufferPointer(), _builder.GetSize()}, false);
}

}  // namespace vexor::server::bots
