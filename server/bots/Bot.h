#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "net/game/GameChannel.h"
#include "net/game/LossyLink.h"
#include "netcode/Client.h"
#include "server/bots/BotKnowledge.h"
#include "server/bots/BotStats.h"
#include "server/bots/RouterLink.h"

namespace vexor::server::bots {

// One protocol-level player without a window: joins through the router like
// the client, connects to its room's game server, and plays. Agents walk to
// their tasks and do them, report bodies they pass and vote out a Vexor they
// saw kill; Vexors hunt an Agent, kill when nobody else is near (or once
// they have waited long enough) and slip away through a vent. Everything it
// decides comes from its seed; time comes in through Step.
class Bot {
  public:
    enum class Phase { Router, Connecting, Lobby, Playing, Ended, Failed };
    struct Outcome {
        int winner = 0;  // 1 Agents, 2 Vexors
        int reason = 0;
        double startedAt = 0;
        double endedAt = 0;
    };

    Bot(const BotKnowledge& knowledge, engine::NetworkLoop& loop, std::string routerUrl,
        std::string name, uint64_t seed);
    ~Bot();
    Bot(const Bot&) = delete;
    Bot& operator=(const Bot&) = delete;

    // Game payloads both ways go through a simulated link (loss, delay,
    // duplicates) between the framing and the netcode connection.
    void SetLink(const net::game::LinkConditions& conditions);
    void Start();
    // The router accepted us and no room was asked for yet.
    bool ReadyToAsk() const;
    void AskNewGame(bool isPrivate, int vexorCount);
    void AskRoom(const std::string& code);
    // The host starts the private room once this many players are in it.
    void StartWhenLobbyHas(int players) { _startAt = players; }
    // How long a Vexor hunts before it kills in front of witnesses.
    void SetPatience(double seconds) { _patience = seconds; }

    // `now` is unix time in seconds, the clock connect tokens use.
    void Step(double now);

    Phase GetPhase() const { return _phase; }
    bool Done() const { return _phase == Phase::Ended || _phase == Phase::Failed; }
    const std::string& Failure() const { return _failure; }
    const std::string& RoomId() const { return _roomId; }
    const std::string& Name() const { return _name; }
    uint8_t Number() const { return _number; }
    bool IsHost() const { return _host; }
    bool IsVexor() const { return _vexor; }
    const Outcome& Result() const { return _outcome; }
    // The room's MinPlayers once joined, else 0.
    int MinPlayers() const { return _minPlayers; }
    // Gives up with `why` (a run that can no longer end).
    void Abandon(std::string why) { Fail(std::move(why)); }
    const BotStats& Stats() const { return _stats; }

  private:
    struct Seen {
        Vec2 position;
        bool present = true;
        bool alive = true;
    };
    struct Row {
        const game::TaskDef* task = nullptr;
        int set = 0;
        int done = 0;
        int steps = 0;
    };
    enum class TaskStep { Walk, Starting, Working, Ending };
    enum class VentStep { None, Heading, Entering, Inside, Moving, Leaving };

    void Fail(std::string why);
    void RouterStep();
    void GameStep();
    void OnMessage(const net::game::ReceivedMessage& m);
    void OnJoinAck(std::span<const uint8_t> payload);
    void OnGameStart(std::span<const uint8_t> payload);
    void OnWorld(std::span<const uint8_t> payload);
    void OnKill(std::span<const uint8_t> payload);
    void OnVotingResult(std::span<const uint8_t> payload);
    void OnTaskComplete(std::span<const uint8_t> payload);
    void OnVent(uint8_t endpoint, std::span<const uint8_t> payload);
    void BeginMeeting();

    void Think();
    void Vote();
    void ThinkAgent();
    void ThinkVexor();
    bool Vent();
    bool ReportNearbyBody();
    void WalkTo(Vec2 goal);
    void SendInputs();
    Vec2 Predicted() const;
    bool Alive() const;
    void Send(uint8_t endpoint, flatbuffers::FlatBufferBuilder& b);
    void SendBare(uint8_t endpoint);
    double Uniform(double lo, double hi);

    const BotKnowledge& _k;
    std::string _name;
    RouterLink _router;
    std::mt19937_64 _random;
    std::unique_ptr<netcode::Client> _net;
    std::unique_ptr<net::game::GameChannel> _channel;
    std::unique_ptr<net::game::LossyLink> _uplink;
    std::unique_ptr<net::game::LossyLink> _downlink;
    Phase _phase = Phase::Router;
    std::string _failure;
    std::string _roomId;
    bool _asked = false;
    bool _joinSent = false;
    double _now = 0;
    double _replayAt = 0;

    // The room.
    uint8_t _number = 0;
    bool _host = false;
    int _startAt = 0;
    int _minPlayers = 0;
    double _startSentAt = -1;
    float _speed = 5;
    float _killDistance = 1;
    float _vision = 6;
    double _killCooldown = 0;
    double _startCooldown = 0;
    double _meetingCooldown = 0;
    std::map<uint8_t, Seen> _players;
    bool _vexor = false;
    std::vector<uint8_t> _vexors;
    Outcome _outcome;

    // Movement: inputs wait in a ring until the world state confirms them.
    static constexpr uint32_t kRing = 64;
    static constexpr uint32_t kMaxUnconfirmed = 25;  // what the client resends at most
    std::array<Vec2, kRing> _inputs{};
    std::array<double, kRing> _sentAt{};
    uint32_t _confirmed = 0;
    uint32_t _next = 0;
    uint32_t _latencyFrom = 0;  // inputs a meeting swallowed are no latency sample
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

    // Tasks.
    std::vector<Row> _rows;
    TaskStep _taskStep = TaskStep::Walk;
    double _taskAt = 0;  // when the current step's wait ends

    // Meetings and bodies.
    bool _meeting = false;
    double _voteAt = -1;
    double _resumeAt = 0;
    int _suspect = 0;
    std::map<uint8_t, Vec2> _bodies;

    // Vexor.
    double _patience = 6;
    double _killReadyAt = 0;
    double _huntSince = 0;
    uint8_t _prey = 0;
    VentStep _ventStep = VentStep::None;
    int _vent = 0;
    double _ventAt = 0;

    bool _seenUnreliable = false;
    net::game::Sequence _lastUnreliable;
    BotStats _stats;
};

}  // namespace vexor::server::bots
