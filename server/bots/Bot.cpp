/*
 * Drives one bot from the router to the end of its game, one Step at a time. RouterStep waits for
 * a room and its connect token; from then on GameStep pumps the game connection, whose messages go
 * to the RoomView. Follow turns what the view read into phase changes and passes the events on to
 * the Mover and the Brain. While playing, the Brain decides and the Mover's inputs go out through
 * the Outbox. Ended and Failed are final.
 */
#include "server/bots/Bot.h"

#include "server/bots/AgentBrain.h"
#include "server/bots/VexorBrain.h"

namespace vexor::server::bots {

namespace {

constexpr double kReplaySeconds = 0.2;
constexpr double kStartRetrySeconds = 3;  // a start refused for a missing player is not final

}  // namespace

// The initialisers rely on the member order in the class: _name is filled before the router takes
// it, _random and _stats before the parts that use them. The receive callback holds `this`, so a
// Bot must stay at its address.
Bot::Bot(const BotKnowledge& knowledge, engine::NetworkLoop& loop, std::string routerUrl,
         std::string name, uint64_t seed)
    : _k(knowledge),
      _name(std::move(name)),
      _router(loop, std::move(routerUrl), _name),
      _random(seed),
      _temper(seed ^ 0x5EED7E3Bull),
      _view(knowledge, _stats),
      _connection({.channel = {1, 0, 1}},
                  [this](const net::game::ReceivedMessage& m) { _view.Read(m, _now); }),
      _outbox(_connection, _stats),
      _mover(knowledge, _random, _stats.inputLatency),
      _dresser(knowledge.Catalogue().hatCount, _random) {}

void Bot::Start() {
    _router.Open();
}

void Bot::SetLink(const net::game::LinkConditions& conditions) {
    // One draw seeds both directions, changed for the second so that they do not lose the same
    // packets. The draw also moves the bot's random stream on.
    const uint32_t seed = _random.Next32();
    _connection.SetLinks(net::game::SimulatedLink{conditions, seed},
                         net::game::SimulatedLink{conditions, seed ^ 0x5bd1e995u});
}

bool Bot::ReadyToAsk() const {
    // _asked is never reset, so a bot asks for one room in its life.
    return _phase == Phase::Router && !_asked && _router.State() == RouterLink::Phase::Ready;
}

void Bot::AskNewGame(bool isPrivate, int vexorCount) {
    _asked = true;
    _router.NewGame(vexorCount, isPrivate, 2);
}

void Bot::AskRoom(const std::string& code) {
    _asked = true;
    _router.FindRoom(code);
}

void Bot::Fail(std::string why) {
    // The first failure is kept, and a bot whose game has ended can no longer fail.
    if (Done())
        return;
    _failure = std::move(why);
    _phase = Phase::Failed;
    _router.Close();
    _connection.Disconnect();
}

void Bot::Step(double now) {
    // Stored first because the receive callback reads _now while the connection is stepped.
    _now = now;
    if (_phase == Phase::Router)
        RouterStep();
    else if (!Done())
        GameStep();
}

void Bot::RouterStep() {
    if (_router.State() == RouterLink::Phase::Failed)
        return Fail(_router.Failure());
    if (_router.State() != RouterLink::Phase::Assigned)
        return;
    _roomId = _router.RoomId();
    if (!_connection.Connect(_router.ConnectToken(), _now))
        return Fail("the connect token was refused");
    // The match talks over UDP only, as the client closes its router session.
    _router.Close();
    _phase = Phase::Connecting;
}

void Bot::GameStep() {
    // Read first, judge later: Follow handles a game end that came in before the connection's
    // state is tested, so a server that disconnects right after the end does not turn the bot into
    // a failure.
    _connection.Step(_now);
    const auto sent = _connection.Counters();
    _stats.reliableCopiesSent = sent.reliableSent + sent.messagesResent;
    Follow();
    if (Done())
        return;
    const auto state = _connection.State();
    // Negative states are netcode's errors, such as a timeout or a denied connection.
    if (static_cast<int>(state) < 0 || state == netcode::ClientState::Disconnected)
        return Fail(std::string("game connection: ") +
                    std::string(netcode::ClientStateName(state)));
    if (state != netcode::ClientState::Connected)
        return;
    if (!_joinSent) {
        _joinSent = true;
        _outbox.JoinMatch(_roomId);
    }
    if (_now >= _replayAt) {
        _connection.ReplayBuffer();
        _replayAt = _now + kReplaySeconds;
    }
    // Only a host that was given a player count starts the game. If a start sent at 100 has no
    // effect, it is sent again once more than 3 seconds have passed.
    if (_phase == Phase::Lobby && Room().host && _startAt > 0 &&
        Room().PresentPlayers() >= _startAt &&
        (_startSentAt < 0 || _now - _startSentAt > kStartRetrySeconds)) {
        _startSentAt = _now;
        _outbox.StartGame();
    }
    if (_phase == Phase::Lobby)
        _dresser.Step(_now, _outbox);
    if (_phase == Phase::Playing)
        Play();
}

void Bot::Follow() {
    for (const RoomEvent& event : _view.Events()) {
        // The Brain is created before the event is handed on, so it hears GameStarted itself and
        // can set its timers. Events before that find no Brain.
        if (event.kind == RoomEvent::Kind::GameStarted)
            StartPlaying();
        else if (event.kind == RoomEvent::Kind::MeetingCalled)
            _mover.ClearRoute();
        else if (event.kind == RoomEvent::Kind::MeetingOver)
            _mover.Respawned();
        if (_brain)
            _brain->Hear(event, _now);
    }
    _view.ClearEvents();
    if (!Room().failure.empty())
        return Fail(Room().failure);
    if (_phase == Phase::Connecting && Room().stage == RoomState::Stage::Lobby)
        _phase = Phase::Lobby;
    // Tested after the failure, so a room that reports both counts as failed.
    if (Room().stage == RoomState::Stage::Ended) {
        _phase = Phase::Ended;
        _connection.Disconnect();
    }
}

// Needs the role and settings to be in the room state already when GameStarted is taken in.
void Bot::StartPlaying() {
    _mover.SetSpeed(Room().settings.speed);
    const BrainParts parts{Room(), _k, _mover, _outbox, _random, _pace};
    // Drawn once whatever the role. For an Agent 0.3 means a slow repairer, since it lies below
    // 0.5.
    const double trait = _temper.Uniform(0, 1);
    if (Room().IAmVexor())
        _brain = std::make_unique<VexorBrain>(parts, _patience, trait < VexorBrain::kSaboteur);
    else
        _brain = std::make_unique<AgentBrain>(parts, trait < AgentBrain::kSlowRepairer);
    _phase = Phase::Playing;
}

void Bot::Play() {
    // The Mover takes in the server's position first, so the Brain decides and the new inputs
    // build on it.
    _mover.Confirm(Room().position, Room().appliedInputs, _now);
    _brain->Step(_now);
    // The Brain also runs during a meeting, but no movement is sent then.
    if (!Room().meeting)
        _mover.SendInputs(_outbox, _now);
}

}  // namespace vexor::server::bots
