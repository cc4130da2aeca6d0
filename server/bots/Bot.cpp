#include "server/bots/Bot.h"

#include <algorithm>
#include <cmath>

#include "protocol/GameUDPEndpoints.h"
#include "protocol/ReadVerified.h"
#include "schema/game_generated.h"

namespace vexor::server::bots {

namespace {

using E = protocol::GameUDPEndpoints;
using net::game::Sequence;

constexpr uint8_t Kind(E e) {
    return static_cast<uint8_t>(e);
}

constexpr double kStep = 1.0 / 60;
constexpr double kReplaySeconds = 0.2;
constexpr double kAnswerTimeout = 2.0;  // a request without answer is given up
constexpr double kAfterMeeting = 1.0;   // the result and ejection screens
constexpr float kWitnessRadius = 5.0f;
constexpr float kWaypointReached = 0.35f;
constexpr float kArrived = 0.12f;

float Length(Vec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}
Vec2 Minus(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}

template <typename Table>
const Table* Read(std::span<const uint8_t> payload, const char* name) {
    return protocol::ReadVerified<Table>(payload, name);
}

// The client's tally: one leader that is a player goes; a tie or a skip
// majority ejects nobody.
int Ejected(const flatbuffers::Vector<int8_t>& votes) {
    std::map<int, int> counts;
    for (auto v : votes) {
        if (v != 0)
            ++counts[v];
    }
    int leader = 0;
    int best = 0;
    bool tie = false;
    for (auto [choice, n] : counts) {
        if (n > best) {
            best = n;
            leader = choice;
            tie = false;
        } else if (n == best) {
            tie = true;
        }
    }
    return tie || leader <= 0 ? 0 : leader;
}

}  // namespace

Bot::Bot(const BotKnowledge& knowledge, engine::NetworkLoop& loop, std::string routerUrl,
         std::string name, uint64_t seed)
    : _k(knowledge),
      _name(std::move(name)),
      _router(loop, std::move(routerUrl), _name),
      _random(seed) {}

Bot::~Bot() {
    if (_net)
        _net->Disconnect();
}

void Bot::Start() {
    _router.Open();
}

void Bot::SetLink(const net::game::LinkConditions& conditions) {
    const auto seed = static_cast<uint32_t>(_random());
    _uplink = std::make_unique<net::game::LossyLink>(conditions, seed);
    _downlink = std::make_unique<net::game::LossyLink>(conditions, seed ^ 0x5bd1e995u);
}

bool Bot::ReadyToAsk() const {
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
    if (Done())
        return;
    _failure = std::move(why);
    _phase = Phase::Failed;
    _router.Close();
    if (_net)
        _net->Disconnect();
}

void Bot::Step(double now) {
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
    _net = std::make_unique<netcode::Client>();
    _channel = std::make_unique<net::game::GameChannel>(
        net::game::GameChannel::Settings{1, 0, 1},
        [this](std::span<const uint8_t> p) {
            if (_uplink)
                _uplink->Send(p, _now);
            else
                _net->Send(p);
        },
        [this](const net::game::ReceivedMessage& m) { OnMessage(m); });
    _net->SetMessageHandler([this](std::span<const uint8_t> p) {
        if (_downlink)
            _downlink->Send(p, _now);
        else
            _channel->OnPayload(p);
    });
    if (!_net->Connect(_router.ConnectToken(), false, _now))
        return Fail("the connect token was refused");
    // The match talks over UDP only, as the client closes its router session.
    _router.Close();
    _phase = Phase::Connecting;
}

void Bot::GameStep() {
    _net->Tick(_now);
    if (_uplink) {
        _uplink->Deliver(_now, [this](std::span<const uint8_t> p) { _net->Send(p); });
        _downlink->Deliver(_now, [this](std::span<const uint8_t> p) { _channel->OnPayload(p); });
    }
    const auto& sent = _channel->Counters();
    _stats.reliableCopiesSent = sent.reliableSent + sent.messagesResent;
    if (Done())
        return;
    const auto state = _net->State();
    if (static_cast<int>(state) < 0 || state == netcode::ClientState::Disconnected)
        return Fail(std::string("game connection: ") +
                    std::string(netcode::ClientStateName(state)));
    if (state != netcode::ClientState::Connected)
        return;
    if (!_joinSent) {
        _joinSent = true;
        flatbuffers::FlatBufferBuilder b(256);
        b.Finish(UDPPackets::CreateJoinMatchDirect(b, _roomId.c_str()));
        Send(Kind(E::JoinMatch), b);
    }
    if (_now >= _replayAt) {
        _channel->ReplayBuffer();
        _replayAt = _now + kReplaySeconds;
    }
    if (_phase == Phase::Lobby && _host && _startAt > 0) {
        const auto present = std::count_if(_players.begin(), _players.end(),
                                           [](auto& p) { return p.second.present; });
        // Asked again now and then: a start refused for a missing player is not final.
        if (present >= _startAt && (_startSentAt < 0 || _now - _startSentAt > 3)) {
            _startSentAt = _now;
            SendBare(Kind(E::GameStart));
        }
    }
    if (_phase == Phase::Playing) {
        Think();
        SendInputs();
    }
}

// ---- Messages ---------------------------------------------------------------

void Bot::OnMessage(const net::game::ReceivedMessage& m) {
    ++_stats.messagesIn;
    if (!m.reliable) {
        if (_seenUnreliable) {
            const int ahead = Distance(m.sequence, _lastUnreliable);
            if (ahead > 0) {
                _stats.unreliableExpected += static_cast<uint64_t>(ahead);
                _stats.unreliableMissing += static_cast<uint64_t>(ahead - 1);
                _lastUnreliable = m.sequence;
            }
        } else {
            _seenUnreliable = true;
            _lastUnreliable = m.sequence;
            _stats.unreliableExpected = 1;
        }
    }
    const auto payload = m.payload;
    switch (static_cast<E>(m.endpoint)) {
        case E::JoinMatch:
            return OnJoinAck(payload);
        case E::PlayerJoin:
            if (const auto* t = Read<UDPPackets::PlayerJoin>(payload, "PlayerJoin")) {
                for (const auto* p : *t->Players())
                    _players[p->Number()] = {_k.Layout().SpawnPoint(p->Number()), true, true};
            }
            return;
        case E::PlayerDisconnect:
            if (const auto* t = Read<UDPPackets::PlayerDisconnect>(payload, "PlayerDisconnect")) {
                auto& p = _players[t->Number()];
                p.present = false;
                p.alive = false;
            }
            return;
        case E::SwitchHost:
            if (const auto* t = Read<UDPPackets::SwitchHost>(payload, "SwitchHost"))
                _host = t->NewHost() == _number;
            return;
        case E::KickUser:
            if (const auto* t = Read<UDPPackets::KickUser>(payload, "KickUser");
                t && t->PlayerNumber() == _number)
                Fail("kicked from the room");
            return;
        case E::GameStart:
            return OnGameStart(payload);
        case E::WorldState:
            return OnWorld(payload);
        case E::KillPlayerAck:
            return OnKill(payload);
        case E::ReportBody:
        case E::EmergencyMeeting:
            return BeginMeeting();
        case E::StartVoting:
            if (const auto* t = Read<UDPPackets::StartVoting>(payload, "StartVoting"))
                _voteAt = _now + Uniform(0.2, std::max(0.3, t->VotingTime() * 0.4));
            return;
        case E::VotingResult:
            return OnVotingResult(payload);
        case E::TaskStart:
            if (const auto* t = Read<UDPPackets::TaskStartAck>(payload, "TaskStartAck");
                t && _taskStep == TaskStep::Starting) {
                _taskStep = t->Success() ? TaskStep::Working : TaskStep::Walk;
                _taskAt = _now + (t->Success() ? Uniform(0.8, 2.0) : 0.5);
            }
            return;
        case E::TaskCompleteStatus:
            return OnTaskComplete(payload);
        case E::EnterVent:
        case E::NavigateToVent:
        case E::ExitVent:
            return OnVent(m.endpoint, payload);
        case E::GameEnd:
            if (const auto* t = Read<UDPPackets::GameEnd>(payload, "GameEnd")) {
                _outcome.winner = t->Winner();
                _outcome.reason = t->Reason();
                _outcome.endedAt = _now;
                _stats.playingSeconds = _now - _outcome.startedAt;
                _phase = Phase::Ended;
                _net->Disconnect();
            }
            return;
        default:
            return;
    }
}

void Bot::OnJoinAck(std::span<const uint8_t> payload) {
    const auto* ack = Read<UDPPackets::JoinMatchAck>(payload, "JoinMatchAck");
    if (!ack)
        return Fail("unreadable join answer");
    if (!ack->Success())
        return Fail("join refused: " + (ack->Message() ? ack->Message()->str() : std::string()));
    _number = ack->PlayerIndex();
    _host = ack->IsHost();
    if (const auto* s = ack->GameSettings()) {
        _minPlayers = s->MinPlayers();
        _speed = s->MovementSpeed();
        _killDistance = s->KillDistance();
        _vision = s->CrewVisionRadius();
        _killCooldown = s->KillCooldownTime();
        _startCooldown = s->GameStartVexorActionCooldown();
        _meetingCooldown = s->EmergencyMeetingVexorActionCooldown();
    }
    if (const auto* state = ack->CurrentGameState(); state && state->Players()) {
        for (const auto* p : *state->Players())
            _players[p->Number()] = {_k.Layout().SpawnPoint(p->Number()), true, true};
    }
    _server = _k.Layout().SpawnPoint(_number);
    _phase = Phase::Lobby;
}

void Bot::OnGameStart(std::span<const uint8_t> payload) {
    const auto* start = Read<UDPPackets::GameStart>(payload, "GameStart");
    if (!start)
        return Fail("unreadable game start");
    if (start->Vexors())
        _vexors.assign(start->Vexors()->begin(), start->Vexors()->end());
    _vexor = std::find(_vexors.begin(), _vexors.end(), _number) != _vexors.end();
    const auto& tasks = _k.Catalogue().tasks;
    if (!_vexor && start->Tasks()) {
        for (std::size_t i = 0; i < start->Tasks()->size(); ++i) {
            const int position = start->Tasks()->Get(static_cast<flatbuffers::uoffset_t>(i));
            const int set = start->SubTasksSet() && i < start->SubTasksSet()->size()
                                ? start->SubTasksSet()->Get(static_cast<flatbuffers::uoffset_t>(i))
                                : 0;
            if (position < 1 || position > static_cast<int>(tasks.size()))
                continue;
            const auto& task = tasks[static_cast<std::size_t>(position - 1)];
            _rows.push_back({&task, set, 0, task.StepCount(static_cast<std::size_t>(set))});
        }
    }
    for (auto& [n, p] : _players)
        p.position = _k.Layout().SpawnPoint(n);
    _server = _k.Layout().SpawnPoint(_number);
    _outcome.startedAt = _now;
    _killReadyAt = _now + _startCooldown;
    _phase = Phase::Playing;
}

void Bot::OnWorld(std::span<const uint8_t> payload) {
    const auto* world = Read<UDPPackets::WorldState>(payload, "WorldState");
    if (!world || !world->PlayerStates())
        return;
    if (_phase == Phase::Playing) {  // the rates are per second of play
        ++_stats.worldStates;
        _stats.worldStateBytes += payload.size();
    }
    for (const auto* s : *world->PlayerStates()) {
        const Vec2 at{static_cast<float>(s->X()), static_cast<float>(s->Y())};
        auto it = _players.find(s->PlayerIndex());
        if (it != _players.end())
            it->second.position = at;
        if (s->PlayerIndex() != _number)
            continue;
        _server = at;
        // Inputs the server has now applied: how long each took.
        const uint32_t applied = std::min(s->PredictionID(), _next);
        for (uint32_t id = std::max(_confirmed, _latencyFrom); id < applied; ++id)
            _stats.inputLatency.Add(_now - _sentAt[id % kRing]);
        _confirmed = std::max(_confirmed, applied);
    }
}

void Bot::OnKill(std::span<const uint8_t> payload) {
    const auto* kill = Read<UDPPackets::KillPlayerAck>(payload, "KillPlayerAck");
    if (!kill)
        return;
    const Vec2 at{kill->X(), kill->Y()};
    _players[kill->PlayerNumber()].alive = false;
    _bodies[kill->PlayerNumber()] = at;
    if (kill->Initiator() == _number) {
        ++_stats.kills;
        _killReadyAt = _now + _killCooldown;
        _prey = 0;
        _ventStep = VentStep::Heading;
        _vent = 0;
        return;
    }
    if (!_vexor && Alive() && game::Distance(_server, at) <= _vision)
        _suspect = kill->Initiator();
}

void Bot::BeginMeeting() {
    _meeting = true;
    _voteAt = -1;
    _bodies.clear();
    _taskStep = TaskStep::Walk;
    _ventStep = VentStep::None;
    _route.clear();
}

void Bot::OnVotingResult(std::span<const uint8_t> payload) {
    const auto* result = Read<UDPPackets::VotingResult>(payload, "VotingResult");
    if (result && result->Votes()) {
        if (const int out = Ejected(*result->Votes()); out > 0)
            _players[static_cast<uint8_t>(out)].alive = false;
    }
    _meeting = false;
    _voteAt = -1;
    _resumeAt = _now + kAfterMeeting;
    _killReadyAt = std::max(_killReadyAt, _resumeAt + _meetingCooldown);
    // Everyone is back on the spawn points.
    for (auto& [n, p] : _players)
        p.position = _k.Layout().SpawnPoint(n);
    // The server counts inputs it held as applied; the world state says how
    // many, and any it never got are sent again from there.
    _server = _k.Layout().SpawnPoint(_number);
    _latencyFrom = _next;
    _route.clear();
}

void Bot::OnTaskComplete(std::span<const uint8_t> payload) {
    const auto* status = Read<UDPPackets::TaskCompleteStatus>(payload, "TaskCompleteStatus");
    if (!status || status->CompletedTaskID() == 0 || _taskStep != TaskStep::Ending)
        return;
    auto row = std::find_if(_rows.begin(), _rows.end(), [](auto& r) { return r.done < r.steps; });
    if (row != _rows.end())
        ++row->done;
    ++_stats.tasksDone;
    _taskStep = TaskStep::Walk;
    _taskAt = _now + Uniform(0.1, 0.4);
}

void Bot::OnVent(uint8_t endpoint, std::span<const uint8_t> payload) {
    // The three answers share their layout: initiator, then vent.
    const auto* ack = Read<UDPPackets::EnterVentAck>(payload, "vent answer");
    if (!ack || ack->Initiator() != _number)
        return;
    if (endpoint == Kind(E::ExitVent)) {
        _ventStep = VentStep::None;
        return;
    }
    _vent = ack->VentIndex();
    _ventStep = VentStep::Inside;
    _ventAt = _now + Uniform(0.4, 0.9);
    if (endpoint == Kind(E::EnterVent))
        ++_stats.vents;
    else
        _ventStep = VentStep::Leaving;
}

// ---- Decisions --------------------------------------------------------------

bool Bot::Alive() const {
    auto it = _players.find(_number);
    return it == _players.end() || it->second.alive;
}

void Bot::Think() {
    _direction = {};
    if (_meeting) {
        if (_voteAt >= 0 && _now >= _voteAt)
            Vote();
        return;
    }
    if (_now < _resumeAt)
        return;
    if (_vexor) {
        if (Alive())
            ThinkVexor();
        return;
    }
    if (Alive() && ReportNearbyBody())
        return;
    ThinkAgent();
}

void Bot::Vote() {
    _voteAt = -1;
    if (!Alive())
        return;
    int8_t choice = -1;
    auto suspect = _players.find(static_cast<uint8_t>(_suspect));
    if (!_vexor && suspect != _players.end() && suspect->second.alive)
        choice = static_cast<int8_t>(_suspect);
    flatbuffers::FlatBufferBuilder b(128);
    b.Finish(UDPPackets::CreateRegisterVote(b, _number, choice));
    Send(Kind(E::RegisterVote), b);
    ++_stats.votes;
}

bool Bot::ReportNearbyBody() {
    for (const auto& [dead, at] : _bodies) {
        if (game::Distance(_server, at) > _k.Layout().bodyReach * 0.7f) {
            continue;
        }
        flatbuffers::FlatBufferBuilder b(128);
        b.Finish(UDPPackets::CreateReportBody(b, dead));
        Send(Kind(E::ReportBody), b);
        ++_stats.reports;
        _bodies.erase(dead);  // once; the server answers with the meeting
        return true;
    }
    // Walk over to a body in sight.
    for (const auto& [dead, at] : _bodies) {
        if (game::Distance(_server, at) <= _vision) {
            WalkTo(at);
            return true;
        }
    }
    return false;
}

void Bot::ThinkAgent() {
    auto row = std::find_if(_rows.begin(), _rows.end(), [](auto& r) { return r.done < r.steps; });
    if (row == _rows.end()) {
        if (!_k.Layout().emergencyButtons.empty())
            WalkTo(_k.Layout().emergencyButtons.front().position);
        return;
    }
    const int index = static_cast<int>(row - _rows.begin());
    const int object = row->task->StepObject(static_cast<std::size_t>(row->set), row->done);
    auto spot = _k.Layout().taskObjects.find(object);
    if (spot == _k.Layout().taskObjects.end()) {
        row->done = row->steps;  // not on this map: nothing to walk to
        return;
    }
    switch (_taskStep) {
        case TaskStep::Walk: {
            WalkTo(spot->second.position);
            if (_now < _taskAt ||
                game::Distance(_server, spot->second.position) > spot->second.reach * 0.5f)
                return;
            flatbuffers::FlatBufferBuilder b(128);
            b.Finish(UDPPackets::CreateTaskStart(b, static_cast<int8_t>(index)));
            Send(Kind(E::TaskStart), b);
            _taskStep = TaskStep::Starting;
            _taskAt = _now + kAnswerTimeout;
            return;
        }
        case TaskStep::Working:
            if (_now < _taskAt)
                return;
            {
                flatbuffers::FlatBufferBuilder b(128);
                b.Finish(UDPPackets::CreateTaskEnd(b, static_cast<int8_t>(index)));
                Send(Kind(E::TaskEnd), b);
            }
            _taskStep = TaskStep::Ending;
            _taskAt = _now + kAnswerTimeout;
            return;
        case TaskStep::Starting:
        case TaskStep::Ending:
            if (_now >= _taskAt)
                _taskStep = TaskStep::Walk;  // no answer: try again
            return;
    }
}

void Bot::ThinkVexor() {
    if (Vent())
        return;
    // The nearest living Agent.
    uint8_t prey = 0;
    float best = 1e9f;
    for (const auto& [n, p] : _players) {
        const bool fellow = std::find(_vexors.begin(), _vexors.end(), n) != _vexors.end();
        if (n == _number || fellow || !p.present || !p.alive)
            continue;
        if (const float d = game::Distance(_server, p.position); d < best) {
            best = d;
            prey = n;
        }
    }
    if (prey == 0)
        return;
    if (prey != _prey) {
        _prey = prey;
        _huntSince = _now;
    }
    const Vec2 target = _players[prey].position;
    WalkTo(target);
    if (_now < _killReadyAt || best > std::max(0.5f, _killDistance * 0.8f))
        return;
    int witnesses = 0;
    for (const auto& [n, p] : _players) {
        const bool fellow = std::find(_vexors.begin(), _vexors.end(), n) != _vexors.end();
        if (n != prey && !fellow && p.present && p.alive &&
            game::Distance(_server, p.position) < kWitnessRadius)
            ++witnesses;
    }
    if (witnesses > 0 && _now - _huntSince < _patience)
        return;
    flatbuffers::FlatBufferBuilder b(128);
    b.Finish(UDPPackets::CreateKillPlayer(b, prey));
    Send(Kind(E::KillPlayer), b);
    _killReadyAt = _now + 0.5;  // the answer resets it; a refusal is retried soon
}

// After a kill a Vexor takes the nearest vent to a connected one; true while
// that keeps it busy.
bool Bot::Vent() {
    const auto& vents = _k.Layout().vents;
    switch (_ventStep) {
        case VentStep::None:
            return false;
        case VentStep::Heading: {
            if (_vent == 0) {
                float best = 8.0f;  // farther vents are not worth the walk
                for (const auto& [n, spot] : vents) {
                    if (const float d = game::Distance(_server, spot.position); d < best) {
                        best = d;
                        _vent = n;
                    }
                }
                if (_vent == 0) {
                    _ventStep = VentStep::None;
                    return false;
                }
                _ventAt = _now + 6;  // give up walking after this
            }
            const auto& spot = vents.at(_vent);
            WalkTo(spot.position);
            if (_now > _ventAt) {
                _ventStep = VentStep::None;
                return false;
            }
            if (game::Distance(_server, spot.position) <= spot.reach * 0.5f) {
                flatbuffers::FlatBufferBuilder b(128);
                b.Finish(UDPPackets::CreateEnterVent(b, static_cast<uint8_t>(_vent)));
                Send(Kind(E::EnterVent), b);
                _ventStep = VentStep::Entering;
                _ventAt = _now + kAnswerTimeout;
            }
            return true;
        }
        case VentStep::Entering:
        case VentStep::Moving:
            if (_now > _ventAt)
                _ventStep = _ventStep == VentStep::Entering ? VentStep::None : VentStep::Leaving;
            return true;
        case VentStep::Inside: {
            if (_now < _ventAt)
                return true;
            const auto next = game::VentNetwork::Destinations(_vent);
            if (next.empty()) {
                _ventStep = VentStep::Leaving;
                return true;
            }
            const auto pick = next[static_cast<std::size_t>(Uniform(0, 0.999) * next.size())];
            flatbuffers::FlatBufferBuilder b(128);
            b.Finish(UDPPackets::CreateNavigateToVent(b, static_cast<uint8_t>(pick)));
            Send(Kind(E::NavigateToVent), b);
            _ventStep = VentStep::Moving;
            _ventAt = _now + kAnswerTimeout;
            return true;
        }
        case VentStep::Leaving: {
            if (_now < _ventAt)
                return true;
            flatbuffers::FlatBufferBuilder b(128);
            b.Finish(UDPPackets::CreateExitVent(b, static_cast<uint8_t>(_vent)));
            Send(Kind(E::ExitVent), b);
            _ventAt = _now + kAnswerTimeout;
            _ventStep = VentStep::Entering;  // the exit answer ends it; a timeout too
            return true;
        }
    }
    return false;
}

// ---- Movement ---------------------------------------------------------------

Vec2 Bot::Predicted() const {
    Vec2 p = _server;
    for (uint32_t id = _confirmed; id < _next; ++id) {
        const auto v = _inputs[id % kRing];
        p.x += v.x * _speed * static_cast<float>(kStep);
        p.y += v.y * _speed * static_cast<float>(kStep);
    }
    return p;
}

void Bot::WalkTo(Vec2 goal) {
    const Vec2 at = Predicted();
    if (_now < _unstickUntil) {
        _direction = _unstick;
        return;
    }
    // Stuck against a wall: a short random sidestep, then a fresh route.
    if (game::Distance(at, _progressFrom) > 0.3f) {
        _progressFrom = at;
        _progressAt = _now;
    } else if (_now - _progressAt > 1.0 && game::Distance(at, goal) > 0.5f) {
        const double angle = Uniform(0, 6.283);
        _unstick = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
        _unstickUntil = _now + 0.4;
        _progressAt = _now;
        _route.clear();
        _direction = _unstick;
        return;
    }
    if (_route.empty() || game::Distance(goal, _routeGoal) > 1.0f || _now - _routedAt > 3) {
        _route = _k.Route(at, goal);
        _routeIndex = 0;
        _routeGoal = goal;
        _routedAt = _now;
    }
    while (_routeIndex + 1 < _route.size() &&
           game::Distance(at, _route[_routeIndex]) < kWaypointReached)
        ++_routeIndex;
    const Vec2 to = Minus(_route[_routeIndex], at);
    const float length = Length(to);
    if (length < kArrived)
        return;
    _direction = {to.x / length, to.y / length};
}

void Bot::SendInputs() {
    if (_meeting)
        return;
    if (_next - _confirmed < kMaxUnconfirmed) {
        _inputs[_next % kRing] = _direction;
        _sentAt[_next % kRing] = _now;
        ++_next;
    }
    flatbuffers::FlatBufferBuilder b(1024);
    std::vector<flatbuffers::Offset<UDPPackets::Vector2>> inputs;
    for (uint32_t id = _confirmed; id < _next; ++id) {
        const auto v = _inputs[id % kRing];
        inputs.push_back(UDPPackets::CreateVector2(b, v.x, v.y));
    }
    b.Finish(UDPPackets::CreateInputState(b, _confirmed, b.CreateVector(inputs)));
    _channel->Send(Kind(E::InputState), {b.GetBufferPointer(), b.GetSize()}, false);
    ++_stats.messagesOut;
}

void Bot::Send(uint8_t endpoint, flatbuffers::FlatBufferBuilder& b) {
    _channel->Send(endpoint, {b.GetBufferPointer(), b.GetSize()}, true);
    ++_stats.messagesOut;
}

void Bot::SendBare(uint8_t endpoint) {
    _channel->Send(endpoint, {}, true);
    ++_stats.messagesOut;
}

double Bot::Uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(_random);
}

}  // namespace vexor::server::bots
