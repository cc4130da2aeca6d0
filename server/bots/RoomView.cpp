/*
 * Turns each delivered message into changes to one bot's picture of the room and events for it to
 * react to. Read stores the time and size, counts the message and passes the verified table to the
 * On overload for its type, which updates `_room` before it notes an event. The join answer
 * supplies `me`, which later handlers compare with to pick out what is ours. The game start then
 * fills our tasks and the start time that the game's end needs. Events pile up across messages
 * until ClearEvents.
 */
#include "server/bots/RoomView.h"

#include <algorithm>
#include <map>

#include "protocol/IncomingMessage.h"

namespace vexor::server::bots {

namespace {

using E = protocol::GameUDPEndpoints;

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
    // Zeros were left out above, but negative choices count and can lead or tie. With {2:1, 3:1,
    // 5:2}, 3 ties with 2, then 5 takes the lead and clears the tie, so 5 is returned. With {-1:2,
    // 3:2} the tie stands and the result is 0.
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

RoomView::RoomView(const BotKnowledge& knowledge, BotStats& stats) : _k(knowledge), _stats(stats) {}

void RoomView::Read(const net::game::ReceivedMessage& m, double now) {
    _now = now;
    _payloadBytes = m.payload.size();
    ++_stats.messagesIn;
    if (!m.reliable)
        CountUnreliable(m.sequence);
    // Overload resolution picks the On for each table type at compile time, so a new kind falls
    // silently to the empty template until it gets an overload of its own.
    const bool read =
        protocol::VisitIncoming(m.endpoint, m.payload, [this](const auto& table) { On(table); });
    if (read)
        return;
    if (m.endpoint == static_cast<uint8_t>(E::JoinMatch))
        _room.failure = "unreadable join answer";
    else if (m.endpoint == static_cast<uint8_t>(E::GameStart))
        _room.failure = "unreadable game start";
}

// Estimates loss from gaps in the sequence numbers, with the first message as the baseline. After
// 10, a 13 adds 3 expected and 2 missing. If 12 then turns up late, its distance is not positive
// and nothing changes, so it stays counted as missing.
void RoomView::CountUnreliable(net::game::Sequence sequence) {
    if (!_seenUnreliable) {
        _seenUnreliable = true;
        _lastUnreliable = sequence;
        _stats.unreliableExpected = 1;
        return;
    }
    const int ahead = Distance(sequence, _lastUnreliable);
    if (ahead > 0) {
        _stats.unreliableExpected += static_cast<uint64_t>(ahead);
        _stats.unreliableMissing += static_cast<uint64_t>(ahead - 1);
        _lastUnreliable = sequence;
    }
}

// Everyone stands on their spawn point: at the start and after a meeting.
void RoomView::Respawn() {
    for (auto& [n, p] : _room.players)
        p.position = _k.Layout().SpawnPoint(n);
    _room.position = _k.Layout().SpawnPoint(_room.me);
}

void RoomView::On(const UDPPackets::JoinMatchAck& answer) {
    if (!answer.Success()) {
        _room.failure =
            "join refused: " + (answer.Message() ? answer.Message()->str() : std::string());
        return;
    }
    _room.me = answer.PlayerIndex();
    _room.host = answer.IsHost();
    if (const auto* s = answer.GameSettings()) {
        auto& mine = _room.settings;
        mine.minPlayers = s->MinPlayers();
        mine.speed = s->MovementSpeed();
        mine.killDistance = s->KillDistance();
        mine.vision = s->CrewVisionRadius();
        mine.killCooldown = s->KillCooldownTime();
        mine.startCooldown = s->GameStartVexorActionCooldown();
        mine.meetingCooldown = s->EmergencyMeetingVexorActionCooldown();
        mine.maxEmergencies = s->MaxEmergencyMeetings();
        mine.emergencyWait = s->EmergencyMeetingWaitTime();
        mine.emergencyCooldown = s->EmergencyMeetingCooldownTime();
    }
    if (const auto* state = answer.CurrentGameState(); state && state->Players()) {
        for (const auto* p : *state->Players())
            _room.players[p->Number()] = {_k.Layout().SpawnPoint(p->Number()), true, true};
    }
    _room.position = _k.Layout().SpawnPoint(_room.me);
    _room.stage = RoomState::Stage::Lobby;
}

void RoomView::On(const UDPPackets::PlayerJoin& join) {
    if (!join.Players())
        return;
    for (const auto* p : *join.Players())
        _room.players[p->Number()] = {_k.Layout().SpawnPoint(p->Number()), true, true};
}

void RoomView::On(const UDPPackets::PlayerDisconnect& left) {
    // The entry is kept and only marked, so the number stays in the map while checks on either
    // flag pass it over.
    auto& p = _room.players[left.Number()];
    p.present = false;
    p.alive = false;
}

void RoomView::On(const UDPPackets::SwitchHost& host) {
    _room.host = host.NewHost() == _room.me;
}

void RoomView::On(const UDPPackets::KickUser& kick) {
    if (kick.PlayerNumber() == _room.me)
        _room.failure = "kicked from the room";
}

void RoomView::On(const UDPPackets::GameStart& start) {
    // Has to come before IAmVexor below, which searches this list; with the list still empty, a
    // Vexor would be given task rows.
    if (start.Vexors())
        _room.vexors.assign(start.Vexors()->begin(), start.Vexors()->end());
    const auto& tasks = _k.Catalogue().tasks;
    if (!_room.IAmVexor() && start.Tasks()) {
        const auto* sets = start.SubTasksSet();
        for (flatbuffers::uoffset_t i = 0; i < start.Tasks()->size(); ++i) {
            const int position = start.Tasks()->Get(i);
            const int set = sets && i < sets->size() ? sets->Get(i) : 0;
            // Task positions count from 1: with 20 tasks, 1 means tasks[0] and 20 means tasks[19],
            // while 0 and 21 are skipped.
            if (position < 1 || position > static_cast<int>(tasks.size()))
                continue;
            const auto& task = tasks[static_cast<std::size_t>(position - 1)];
            // The row keeps a pointer into the catalogue, so the catalogue must outlive this room
            // and its task list must not change meanwhile.
            _room.tasks.push_back({&task, set, 0, task.StepCount(static_cast<std::size_t>(set))});
        }
    }
    Respawn();
    _room.outcome.startedAt = _now;
    _room.stage = RoomState::Stage::Playing;
    Note({.kind = RoomEvent::Kind::GameStarted});
}

void RoomView::On(const UDPPackets::WorldState& world) {
    if (!world.PlayerStates())
        return;
    if (_room.stage == RoomState::Stage::Playing) {  // the rates are per second of play
        ++_stats.worldStates;
        _stats.worldStateBytes += _payloadBytes;
    }
    for (const auto* s : *world.PlayerStates()) {
        const Vec2 at{static_cast<float>(s->X()), static_cast<float>(s->Y())};
        // Looked up with find, so a snapshot cannot add a player the room has not announced.
        if (auto it = _room.players.find(s->PlayerIndex()); it != _room.players.end())
            it->second.position = at;
        if (s->PlayerIndex() != _room.me)
            continue;
        _room.position = at;
        // The maximum keeps a snapshot with a lower ID from taking back inputs already known to be
        // applied.
        _room.appliedInputs = std::max(_room.appliedInputs, s->PredictionID());
    }
}

void RoomView::On(const UDPPackets::KillPlayerAck& kill) {
    const Vec2 at{kill.X(), kill.Y()};
    // When we are the victim, this is what turns Alive() false. The event is noted for anyone's
    // kill and carries the killer, so that ours can be told apart.
    _room.players[kill.PlayerNumber()].alive = false;
    _room.bodies[kill.PlayerNumber()] = at;
    if (kill.Initiator() == _room.me)
        ++_stats.kills;
    Note({.kind = RoomEvent::Kind::Killed,
          .killer = kill.Initiator(),
          .victim = kill.PlayerNumber(),
          .at = at});
}

// Shared by body reports and emergency calls. The flag stays up until the voting result, which
// also moves everybody back to spawn.
void RoomView::BeginMeeting() {
    _room.meeting = true;
    _room.bodies.clear();
    Note({.kind = RoomEvent::Kind::MeetingCalled});
}

void RoomView::On(const UDPPackets::StartVoting& voting) {
    Note({.kind = RoomEvent::Kind::VotingStarted,
          .seconds = static_cast<double>(voting.VotingTime())});
}

void RoomView::On(const UDPPackets::VotingResult& result) {
    if (result.Votes()) {
        if (const int out = Ejected(*result.Votes()); out > 0)
            _room.players[static_cast<uint8_t>(out)].alive = false;
    }
    _room.meeting = false;
    Respawn();
    Note({.kind = RoomEvent::Kind::MeetingOver});
}

void RoomView::On(const UDPPackets::TaskStartAck& answer) {
    Note({.kind = RoomEvent::Kind::TaskStartAnswered, .ok = answer.Success()});
}

void RoomView::On(const UDPPackets::TaskCompleteStatus& status) {
    if (status.CompletedTaskID() == 0)  // another player's step
        return;
    // Full rows are passed over, so when two rows share a task ID with 2 steps each, the third
    // answer advances the second row. Without a matching row, the step is still counted and noted.
    auto row = std::find_if(_room.tasks.begin(), _room.tasks.end(), [&](auto& r) {
        return r.task->id == status.CompletedTaskID() && r.done < r.steps;
    });
    if (row != _room.tasks.end())
        ++row->done;
    ++_stats.tasksDone;
    Note({.kind = RoomEvent::Kind::TaskStepDone});
}

void RoomView::On(const UDPPackets::EnterVentAck& ack) {
    if (ack.Initiator() != _room.me)
        return;
    ++_stats.vents;
    Note({.kind = RoomEvent::Kind::VentEntered, .vent = ack.VentIndex()});
}

void RoomView::On(const UDPPackets::NavigateToVentAck& ack) {
    if (ack.Initiator() == _room.me)
        Note({.kind = RoomEvent::Kind::VentMoved, .vent = ack.VentIndex()});
}

void RoomView::On(const UDPPackets::ExitVentAck& ack) {
    if (ack.Initiator() == _room.me)
        Note({.kind = RoomEvent::Kind::VentLeft, .vent = ack.VentIndex()});
}

void RoomView::On(const UDPPackets::GameEnd& end) {
    _room.outcome.winner = end.Winner();
    _room.outcome.reason = end.Reason();
    _room.outcome.endedAt = _now;
    // Relies on the start time GameStart stored: a game begun at 12 and ended at 312 gives 300
    // seconds. No event is noted; the Ended stage carries the news.
    _stats.playingSeconds = _now - _room.outcome.startedAt;
    _room.stage = RoomState::Stage::Ended;
}

void RoomView::On(const UDPPackets::Sabotage& sabotage) {
    const auto* def = _k.Catalogue().SabotageById(sabotage.SabotageId());
    if (!def)
        return;
    // A door leaves `critical` alone, so one shutting during a critical sabotage does not hide it.
    // The old points are cleared first because a sabotage without repair points must leave the
    // list empty.
    if (!def->Door()) {
        _room.critical = def->id;
        _room.brokenPoints.clear();
        if (def->HasRepairPoints())
            _room.brokenPoints = def->tasks;
    }
    Note({.kind = RoomEvent::Kind::SabotageStarted, .sabotage = def->id});
}

void RoomView::On(const UDPPackets::SabotageFinish& finish) {
    // The ID is compared because doors finish through here too, and a reopened door must not end a
    // critical sabotage still running.
    if (finish.SabotageId() == _room.critical) {
        _room.critical = 0;
        _room.brokenPoints.clear();
    }
    Note({.kind = RoomEvent::Kind::SabotageOver, .sabotage = finish.SabotageId()});
}

void RoomView::On(const UDPPackets::SabotageTaskStartAck& ack) {
    Note({.kind = RoomEvent::Kind::RepairStartAnswered, .ok = ack.Success()});
}

void RoomView::On(const UDPPackets::SabotageTaskEndAck& ack) {
    // Erasing a point that is already gone does nothing. `critical` stays set even when the last
    // point goes; SabotageFinish clears it.
    std::erase(_room.brokenPoints, int{ack.TaskId()});
    Note({.kind = RoomEvent::Kind::RepairPointFixed, .task = ack.TaskId()});
}

}  // namespace vexor::server::bots
