#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <flatbuffers/flatbuffers.h>

#include "common/Math.h"
#include "protocol/GameMessageSink.h"
#include "schema/game_generated.h"
#include "server/bots/BotKnowledge.h"
#include "server/bots/BotRandom.h"
#include "server/bots/BotStats.h"

namespace vexor::server::bots {

// How a bot walks, as the client does: one input per step, kept in a ring
// until the world state says the server applied it, all unconfirmed ones
// resent each step; the bot's own position is the server's plus those it has
// not applied yet. Goals are reached along the station's waypoint graph, with
// a short random sidestep when a wall holds the bot up.
class Mover {
  public:
    static constexpr uint32_t kRing = 64;
    static constexpr uint32_t kMaxUnconfirmed = 25;  // what the client resends at most
    static constexpr double kStep = 1.0 / 60;

    // Input latencies (sent until applied) go to `latency`.
    Mover(const BotKnowledge& knowledge, BotRandom& random, LatencyHistogram& latency);

    void SetSpeed(float speed) { _speed = speed; }
    // What the server last said of us: where we stand, and how many of our
    // inputs it applied (at most every one sent).
    void Confirm(Vec2 position, uint32_t appliedInputs, double now);
    // Steers this step's input toward `goal`.
    void WalkTo(Vec2 goal, double now);
    // A meeting moves everyone: the route starts afresh.
    void ClearRoute() { _route.clear(); }
    // After a meeting the server counts the inputs it held as applied; the
    // ones sent so far are no latency samples.
    void Respawned();
    // Rings this step's input (unless kMaxUnconfirmed wait already) and sends
    // every unconfirmed one as an unreliable InputState; the next step
    // stands still unless steered again.
    void SendInputs(protocol::GameMessageSink& sink, double now);

    Vec2 Predicted() const;
    Vec2 Direction() const { return _direction; }
    uint32_t Sent() const { return _next; }
    uint32_t Confirmed() const { return _confirmed; }

  private:
    const BotKnowledge& _k;
    BotRandom& _random;
    LatencyHistogram& _latency;
    float _speed = 5;

    std::array<Vec2, kRing> _inputs{};
    std::array<double, kRing> _sentAt{};
    uint32_t _confirmed = 0;
    uint32_t _next = 0;
    uint32_t _latencyFrom = 0;
    Vec2 _server;
    Vec2 _direction;

    std::vector<Vec2> _route;
    std::size_t _routeIndex = 0;
    Vec2 _routeGoal;
    double _routedAt = -100;
    Vec2 _progressFrom;
    double _progressAt = 0;
    double _unstickUntil = 0;
    Vec2 _unstick;

    // Reused for every InputState: sending allocates nothing once warm.
    flatbuffers::FlatBufferBuilder _builder{1024};
    std::vector<flatbuffers::Offset<UDPPackets::Vector2>> _offsets;
};

}  // namespace vexor::server::bots
