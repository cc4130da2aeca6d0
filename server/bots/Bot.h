#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "net/channel/GameConnection.h"
#include "net/channel/LossyLink.h"
#include "server/bots/BotKnowledge.h"
#include "server/bots/BotRandom.h"
#include "server/bots/BotStats.h"
#include "server/bots/Brain.h"
#include "server/bots/LobbyDresser.h"
#include "server/bots/Mover.h"
#include "server/bots/Outbox.h"
#include "server/bots/RoomView.h"
#include "server/bots/RouterLink.h"

namespace vexor::server::bots {

// One protocol-level player without a window: joins through the router like
// the client, connects to its room's game server, and plays. The parts: a
// GameConnection, the RoomView that reads it, the Mover that walks, the
// Outbox that asks, and once the game started the Brain of its role (an
// AgentBrain or a VexorBrain). Everything it decides comes from its seed;
// time comes in through Step.
class Bot {
  public:
    enum class Phase { Router, Connecting, Lobby, Playing, Ended, Failed };
    using Outcome = RoomState::Outcome;

    Bot(const BotKnowledge& knowledge, engine::NetworkLoop& loop, std::string routerUrl,
        std::string name, uint64_t seed);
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
    void SetPace(Pace pace) { _pace = pace; }

    // `now` is unix time in seconds, the clock connect tokens use.
    void Step(double now);

    Phase GetPhase() const { return _phase; }
    bool Done() const { return _phase == Phase::Ended || _phase == Phase::Failed; }
    const std::string& Failure() const { return _failure; }
    const std::string& RoomId() const { return _roomId; }
    const std::string& Name() const { return _name; }
    uint8_t Number() const { return Room().me; }
    bool IsHost() const { return Room().host; }
    bool IsVexor() const { return Room().IAmVexor(); }
    const Outcome& Result() const { return Room().outcome; }
    // The room's MinPlayers once joined, else 0.
    int MinPlayers() const { return Room().settings.minPlayers; }
    // Gives up with `why` (a run that can no longer end).
    void Abandon(std::string why) { Fail(std::move(why)); }
    const BotStats& Stats() const { return _stats; }

  private:
    const RoomState& Room() const { return _view.State(); }
    void Fail(std::string why);
    void RouterStep();
    void GameStep();
    // Takes in what the view read: the phase, and the events for the parts.
    void Follow();
    void StartPlaying();
    void Play();

    const BotKnowledge& _k;
    std::string _name;
    RouterLink _router;
    BotRandom _random;
    // The bot's traits, a stream of their own: how the run's timing spent
    // the other one cannot change which bots are saboteurs or slow to repair.
    BotRandom _temper;
    BotStats _stats;
    RoomView _view;
    net::game::GameConnection _connection;
    Outbox _outbox;
    Mover _mover;
    LobbyDresser _dresser;
    std::unique_ptr<Brain> _brain;  // once the game started

    Phase _phase = Phase::Router;
    std::string _failure;
    std::string _roomId;
    bool _asked = false;
    bool _joinSent = false;
    double _now = 0;
    double _replayAt = 0;
    int _startAt = 0;
    double _startSentAt = -1;
    double _patience = 6;
    Pace _pace = Pace::Quick;
};

}  // namespace vexor::server::bots
