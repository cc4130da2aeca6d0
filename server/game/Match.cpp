/*
 * Plays out one match on the server, from dealt roles to result. Start sets up tasks, spawns and
 * cooldowns and has to come first; after it, Handle turns client requests into state changes, Tick
 * drives whatever depends on time, and PlayerLeft takes out a player who has gone. Their common
 * state is the roster, the open meeting, the bodies, the tasks and the sabotages, and whatever
 * clients should hear is queued in the outbox in the order it happened. Kills, ejections, task
 * steps, departures and meltdowns can each decide the game, and all of them go through End, which
 * sets _result.
 */
#include "server/game/Match.h"

#include <type_traits>

#include "common/Log.h"
#include "server/game/Ticks.h"

namespace vexor::server::game {

namespace {

constexpr const char* kTag = "server-match";

// Player numbers start at 1, so 0 fails just as kMaxPlayers + 1 does. Passing says nothing about
// whether someone holds the number; Roster::Find answers that with null.
bool ValidNumber(int number) {
    return number >= 1 && number <= Roster::kMaxPlayers;
}

}  // namespace

Match::Match(MatchContext context, int numVexors)
    : _c(context), _tasks(context.catalogue), _sabotages(context.catalogue, numVexors) {}

// Works in three passes, since each needs the one before it finished: first the Vexor flags, then
// the agents' tasks, then the messages that report the total.
void Match::Start(const RoleDeal& deal, uint64_t now) {
    const auto& s = _c.profile.settings;
    for (uint8_t v : deal.vexors) {
        if (auto* p = _c.roster.Find(v))
            p->vexor = true;
    }
    // Relies on the flags set above: a Vexor's picks are not assigned here, so they add nothing to
    // the tasks that have to be done.
    for (const auto& [number, picks] : deal.tasks) {
        const auto* player = _c.roster.Find(number);
        if (player && !player->vexor)
            _tasks.AssignAgent(number, picks);
    }
    // A loop of its own because TotalTasks is final only once every agent has been assigned. Sent
    // from the loop above, the first messages would carry a smaller total than the last.
    for (const auto& [number, picks] : deal.tasks) {
        const auto* player = _c.roster.Find(number);
        if (!player)
            continue;
        out::GameStart start;
        // Only Vexors learn who the Vexors are; for an agent the list stays empty.
        if (player->vexor)
            start.Vexors = deal.vexors;
        // Vexors are sent their picks as well, although none were assigned to them.
        for (const auto& pick : picks) {
            start.Tasks.push_back(static_cast<int8_t>(pick.position));
            start.SubTasksSet.push_back(static_cast<int8_t>(pick.set));
        }
        start.TotalTasks = _tasks.TotalTasks();
        _c.outbox.ToOne(number, std::move(start));
        _emergenciesLeft[number] = s.MaxEmergencyMeetings;
    }
    ReturnToSpawns();
    // The start time is added on top of the cooldown: with 5 s and 10 s, the first kill is
    // possible 15 s from now. The emergency wait below is counted from now alone.
    auto vexorCooldown = Ticks(s.StartTimeInSeconds + s.GameStartVexorActionCooldown);
    for (uint8_t v : deal.vexors)
        _killReadyAt[v] = now + vexorCooldown;
    _sabotages.GameStarted(now, vexorCooldown);
    _emergencyReadyAt = now + Ticks(s.EmergencyMeetingWaitTime);
}

// The branches are chosen at compile time for each message type, so each may use fields that only
// its own message has. Across the handlers, Hostile answers numbers and ids outside the valid set,
// and Refused a well-formed request that the current state does not allow.
Verdict Match::Handle(Player& sender, const ClientMessage& message, uint64_t now, uint64_t nowMs) {
    return std::visit(
        [&](const auto& m) -> Verdict {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, in::KillPlayer>) {
                return Kill(sender, m.PlayerNumber, now);
            } else if constexpr (std::is_same_v<T, in::ReportBody>) {
                return Report(sender, m.PlayerNumber, now);
            } else if constexpr (std::is_same_v<T, in::EmergencyMeeting>) {
                return Emergency(sender, now);
            } else if constexpr (std::is_same_v<T, in::RegisterVote>) {
                return Vote(sender, m.Vote, now);
            } else if constexpr (std::is_same_v<T, in::TaskStart>) {
                return StartTask(sender, m.TaskID);
            } else if constexpr (std::is_same_v<T, in::TaskEnd>) {
                return EndTask(sender, m.TaskID, now);
            } else if constexpr (std::is_same_v<T, in::Sabotage>) {
                return Sabotage(sender, m.SabotageId, now);
            } else if constexpr (std::is_same_v<T, in::SabotageTaskStart>) {
                return StartRepair(sender, m.TaskId);
            } else if constexpr (std::is_same_v<T, in::SabotageTaskEnd>) {
                return EndRepair(sender, m.SabotageId, m.TaskId, now);
            } else if constexpr (std::is_same_v<T, in::EnterVent>) {
                return EnterVent(sender, m.VentIndex);
            } else if constexpr (std::is_same_v<T, in::NavigateToVent>) {
                return MoveInVent(sender, m.VentIndex);
            } else if constexpr (std::is_same_v<T, in::ExitVent>) {
                return ExitVent(sender, m.VentIndex);
            } else if constexpr (std::is_same_v<T, in::AccessCamera>) {
                return AccessCamera(sender);
            } else if constexpr (std::is_same_v<T, in::ReleaseCamera>) {
                return ReleaseCamera(sender);
            } else if constexpr (std::is_same_v<T, in::AccessSensors>) {
                return AccessSensors(sender);
            } else if constexpr (std::is_same_v<T, in::ReleaseSensors>) {
                return ReleaseSensors(sender);
            } else if constexpr (std::is_same_v<T, in::ChatMessage>) {
                return Chat(sender, m.Message, nowMs);
            } else {
                return Verdict::Refused;  // lobby-only requests
            }
        },
        message);
}

// Once the vote is closed and its result is showing, chat already follows the rules of play again,
// even though _meeting stays set until Resume.
ChatPhase Match::Chat() const {
    if (_result)
        return ChatPhase::Finished;
    if (_meeting && _meeting->phase() != Meeting::Phase::Result)
        return ChatPhase::Meeting;
    return ChatPhase::Playing;
}

bool Match::Near(const Player& player, const Spot& spot) const {
    return InReach(player.position, spot, _c.profile.timings.reachSlack);
}

bool Match::NearAny(const Player& player, std::span<const Spot> spots) const {
    return InReachOfAny(player.position, spots, _c.profile.timings.reachSlack);
}

// An object id the layout does not place counts as out of reach, so the request is refused rather
// than failing.
bool Match::NearObject(const Player& player, int objectId) const {
    auto it = _c.layout.taskObjects.find(objectId);
    return it != _c.layout.taskObjects.end() && Near(player, it->second);
}

// ---- Kills, bodies and meetings ---------------------------------------------

Verdict Match::Kill(Player& killer, uint8_t victimNumber, uint64_t now) {
    // Checked before the lookup: a number outside the range is Hostile, while a valid number
    // nobody holds is merely Refused below.
    if (!ValidNumber(victimNumber))
        return Verdict::Hostile;
    auto* victim = _c.roster.Find(victimNumber);
    // No answer can say no. The killer's kill button comes back when a player
    // enters its reach, all its buttons when the next meeting closes; the
    // cooldown is untouched, so a retry in reach succeeds.
    if (!Playable() || !killer.vexor || !killer.Alive() || killer.vent != 0 || !victim ||
        !victim->Alive() || victim->vexor || now < _killReadyAt[killer.number] ||
        Distance(killer.position, victim->position) >
            _c.profile.settings.KillDistance + _c.profile.timings.reachSlack) {
        return Verdict::Refused;
    }
    // The death is recorded before JudgeKill reads the roster, which would otherwise still count
    // the victim among the living.
    victim->dead = true;
    _c.movement.SetGhost(victimNumber, true);
    // Keeps the place of death, because reports are measured against this spot and not against the
    // player, who moves on as a ghost.
    _bodies[victimNumber] = victim->position;
    _killReadyAt[killer.number] = now + Ticks(_c.profile.settings.KillCooldownTime);
    _c.outbox.To(All(), out::KillPlayerAck{killer.number, victimNumber, victim->position.x,
                                           victim->position.y});
    // Judged after the kill was announced, so clients hear of the death before any GameEnd.
    if (auto outcome = JudgeKill(_c.roster))
        End(*outcome, now);
    return Verdict::Accepted;
}

// Needs a body still on record. BeginMeeting clears them all, so one meeting uses up every body
// lying around, not just the reported one.
Verdict Match::Report(Player& reporter, uint8_t dead, uint64_t now) {
    if (!ValidNumber(dead))
        return Verdict::Hostile;
    auto body = _bodies.find(dead);
    // No answer can say no, and none is awaited: reporting locks no button on
    // the client. The body stays reportable.
    if (!Playable() || !reporter.Alive() || body == _bodies.end() ||
        !Near(reporter, Spot{body->second, _c.layout.bodyReach})) {
        return Verdict::Refused;
    }
    BeginMeeting(out::ReportBodyInfo{dead, reporter.number,
                                     static_cast<uint8_t>(_c.profile.timings.discussionSeconds)},
                 now);
    return Verdict::Accepted;
}

// The number of calls left is kept per player, but the waiting time is shared: _emergencyReadyAt
// holds everyone back alike.
Verdict Match::Emergency(Player& caller, uint64_t now) {
    auto& left = _emergenciesLeft[caller.number];
    // No answer can say no. The caller's panel is re-armed when the next
    // meeting closes; the call is not spent.
    if (!Playable() || !caller.Alive() || left <= 0 || now < _emergencyReadyAt ||
        _sabotages.CriticalRunning() || !NearAny(caller, _c.layout.emergencyButtons)) {
        return Verdict::Refused;
    }
    // Spent only after every check has passed; left is a reference, so this changes the stored
    // count.
    --left;
    BeginMeeting(
        out::EmergencyMeetingInfo{caller.number,
                                  static_cast<uint8_t>(_c.profile.timings.discussionSeconds)},
        now);
    return Verdict::Accepted;
}

// Callers do the checking; from here on the meeting is certain. The announcement is queued first,
// so clients know of the meeting before the vent exits it causes.
void Match::BeginMeeting(ServerMessage announcement, uint64_t now) {
    _c.outbox.To(All(), std::move(announcement));
    // A Vexor hiding in a vent comes out, so every client agrees on where it is.
    for (uint8_t n : _c.roster.Present())
        LeaveVent(*_c.roster.Find(n));
    _bodies.clear();
    // A repair begun before the meeting has to be started again afterwards; until then EndRepair
    // finds no entry and refuses.
    _openRepairs.clear();
    _meeting.emplace(now + Ticks(_c.profile.timings.discussionSeconds));
}

Verdict Match::Vote(Player& voter, int8_t choice, uint64_t now) {
    // -1 is the one choice that names no player. 0 is Hostile, as is any other negative number.
    if (choice != -1 && !ValidNumber(choice))
        return Verdict::Hostile;
    // The vote is recorded by the last condition below, so it has to stay last: placed earlier, a
    // vote for a dead player would be stored and then refused.
    const auto* target = choice == -1 ? nullptr : _c.roster.Find(static_cast<uint8_t>(choice));
    // No answer can say no, and none is awaited: a vote cannot be changed on
    // the client. The VotingResult at the end of the time shows no vote.
    if (_result || !_meeting || !voter.Alive() || (choice != -1 && (!target || !target->Alive())) ||
        !_meeting->Vote(voter.number, choice)) {
        return Verdict::Refused;
    }
    _c.outbox.To(All(), out::RegisterVoteAck{voter.number, static_cast<uint8_t>(SecondsLeft(
                                                               now, _meeting->PhaseEnds()))});
    // The last living voter ends the voting at once instead of waiting for the time to run out.
    // The acknowledgement is queued first, so it arrives ahead of the VotingResult.
    if (_meeting->AllVoted(_c.roster.LivingMask()))
        EndVoting(now);
    return Verdict::Accepted;
}

// Reached in three ways: the time ran out, everyone living has voted, or End is closing a vote for
// a game already decided.
void Match::EndVoting(uint64_t now) {
    auto votes = _meeting->Votes(_c.roster.HighestNumber());
    auto listed = _c.roster.Listed();
    auto ejected = Tally(votes, listed);
    Player* player = ejected ? _c.roster.Find(*ejected) : nullptr;
    // Someone already dead or gone cannot be ejected; the vote then ends as if it had chosen
    // nobody.
    if (player && !player->Alive())
        player = nullptr;
    if (player) {
        player->dead = true;
        _c.movement.SetGhost(player->number, true);
    }
    // Has to be worked out before the next statement, which moves the votes into the message.
    const double screens = _c.profile.timings.ResultScreenSeconds(votes);
    _c.outbox.To(All(), out::VotingResult{std::move(votes), player && player->vexor});
    // Comes before the judging below, because End looks at the phase: were it still Voting, End
    // would call EndVoting a second time.
    _meeting->ShowResult(now + Ticks(screens));
    ReturnToSpawns();
    // With _result already set, End is the caller and sends GameEnd itself. An ejection in that
    // last vote still shows, but cannot change the outcome.
    if (player && !_result) {
        if (auto outcome = JudgeEjection(_c.roster))
            End(*outcome, now);
    }
}

void Match::Resume(uint64_t now) {
    _meeting.reset();
    // Left until now rather than done in BeginMeeting, so a TaskEnd arriving during the meeting
    // finds the panels as they were.
    _tasks.CloseAll();  // the meeting closed every panel
    const auto& s = _c.profile.settings;
    auto cooldown = Ticks(s.EmergencyMeetingVexorActionCooldown);
    // Replaces whatever was left rather than adding to it: with a 10 s setting, a Vexor with 25 s
    // to go and one ready to kill both wait 10 s.
    for (auto& [number, readyAt] : _killReadyAt)
        readyAt = now + cooldown;
    _sabotages.MeetingClosed(now, cooldown);
    _emergencyReadyAt = now + Ticks(s.EmergencyMeetingCooldownTime);
}

// Sets the position both in the roster and in the movement simulation, which would otherwise
// disagree about where the player is.
void Match::ReturnToSpawns() {
    for (uint8_t n : _c.roster.Present()) {
        auto& p = *_c.roster.Find(n);
        p.position = _c.layout.SpawnPoint(n);
        // Queued inputs were meant for the old place and would push the player off its spawn. With
        // 100 applied and 105 received, the count jumps to 105 and none of the five moves anyone.
        p.inputs.SkipPending();
        _c.movement.Place(n, p.position);
    }
}

// Moves a meeting on by at most one phase per call, then lets the sabotages run on, during a
// meeting too.
void Match::Tick(uint64_t now) {
    if (_result)
        return;
    if (_meeting && now >= _meeting->PhaseEnds()) {
        switch (_meeting->phase()) {
            case Meeting::Phase::Discussion: {
                auto seconds = _c.profile.timings.votingSeconds;
                _meeting->StartVoting(now + Ticks(seconds));
                // The time travels as a single byte, so the setting has to stay within 255
                // seconds.
                _c.outbox.To(All(), out::StartVoting{static_cast<uint8_t>(seconds)});
                break;
            }
            case Meeting::Phase::Voting:
                EndVoting(now);
                break;
            case Meeting::Phase::Result:
                Resume(now);
                break;
        }
    }
    // EndVoting may just have ended the game; without this second check a meltdown in the same
    // tick could end it again.
    if (_result)
        return;
    auto expired = _sabotages.Advance(now);
    for (const auto* def : expired.finished)
        FinishSabotage(*def);
    if (expired.meltdown)
        End({Side::Vexors, EndReason::Sabotaged}, now);
}

// ---- Tasks ------------------------------------------------------------------

Verdict Match::StartTask(Player& player, int row) {
    if (row < 0 || row >= kTasksPerPlayer)
        return Verdict::Hostile;
    if (!Playable() || player.vexor)
        return Verdict::Refused;
    auto object = _tasks.CurrentObject(player.number, row);
    if (!object || !NearObject(player, *object))
        return Verdict::Refused;
    _tasks.Open(player.number, row);
    _c.outbox.ToOne(player.number, out::TaskStartAck{true});
    return Verdict::Accepted;
}

Verdict Match::EndTask(Player& player, int row, uint64_t now) {
    if (row < 0 || row >= kTasksPerPlayer)
        return Verdict::Hostile;
    // A panel solved as a meeting began still counts: the client struck the
    // step off when it sent this and never offers it again, so a refusal here
    // would make the task impossible. An honest client sends no other refusal.
    if (_result || player.vexor)
        return Verdict::Refused;
    auto step = _tasks.Finish(player.number, row);
    if (!step)
        return Verdict::Refused;
    _c.outbox.ToOne(player.number,
                    out::TaskCompleteStatus{_tasks.TasksDone(), step->taskId, step->subTaskId});
    // The others get the new total and the sub-task, but 0 in place of the task id.
    _c.outbox.To(All() & ~Bit(player.number),
                 out::TaskCompleteStatus{_tasks.TasksDone(), 0, step->subTaskId});
    if (auto outcome = JudgeTasks(_tasks))
        End(*outcome, now);
    return Verdict::Accepted;
}

// ---- Sabotage ---------------------------------------------------------------

Verdict Match::Sabotage(Player& vexor, int id, uint64_t now) {
    if (!_c.catalogue.SabotageById(id))
        return Verdict::Hostile;
    // Ejected Vexors keep their sabotage button, as on the client. No answer
    // can say no: the pressed map button is re-armed when the next sabotage
    // starts or ends or a meeting closes; the others stay usable.
    if (!Playable() || !vexor.vexor || !_sabotages.CanTrigger(id, now))
        return Verdict::Refused;
    const auto& def = _sabotages.Trigger(id, now);
    // The doors stay shut until FinishSabotage opens them again under the same name.
    if (def.Door())
        _c.movement.SetDoorsClosed(def.name, true);
    _c.outbox.To(All(), out::Sabotage{static_cast<int8_t>(id)});
    Log::Debug(kTag, "sabotage ", def.name, " by ", int(vexor.number));
    return Verdict::Accepted;
}

// Shared by both ways a sabotage ends: its time running out in Tick, or the last repair in
// EndRepair.
void Match::FinishSabotage(const SabotageDef& def) {
    if (def.Door())
        _c.movement.SetDoorsClosed(def.name, false);
    _c.outbox.To(All(), out::SabotageFinish{static_cast<int8_t>(def.id)});
}

Verdict Match::StartRepair(Player& player, int taskId) {
    const auto* task = _c.catalogue.TaskById(taskId);
    if (!task)
        return Verdict::Hostile;
    if (!Playable() || !player.Alive())
        return Verdict::Refused;
    if (!_sabotages.OpenRepairPoint(taskId) || !NearObject(player, task->objectId))
        return Verdict::Refused;
    // Holds one repair per player; starting at another point replaces the earlier one.
    _openRepairs[player.number] = taskId;
    _c.outbox.ToOne(player.number, out::SabotageTaskStartAck{true});
    return Verdict::Accepted;
}

Verdict Match::EndRepair(Player& player, int sabotageId, int taskId, uint64_t now) {
    if (!_c.catalogue.SabotageById(sabotageId) || !_c.catalogue.TaskById(taskId)) {
        return Verdict::Hostile;
    }
    auto open = _openRepairs.find(player.number);
    const auto* critical = _sabotages.Critical();
    // No answer can say no, and none is awaited: the repair point stays on
    // the client's list, to be used again.
    if (!Playable() || !player.Alive() || !critical || critical->id != sabotageId ||
        open == _openRepairs.end() || open->second != taskId) {
        return Verdict::Refused;
    }
    // Drops everyone working at this point, not just the sender. If two players have it open, the
    // first to finish counts and the second is refused.
    std::erase_if(_openRepairs, [taskId](const auto& e) { return e.second == taskId; });
    const auto& def = *critical;
    // Returns true when this repair ends the sabotage. The definition is held from before the
    // call, since FinishSabotage needs it afterwards.
    bool finished = _sabotages.Repair(taskId, now);
    _c.outbox.To(All(), out::SabotageTaskEndAck{static_cast<int8_t>(taskId)});
    if (finished)
        FinishSabotage(def);
    return Verdict::Accepted;
}

// ---- Vents ------------------------------------------------------------------

Verdict Match::EnterVent(Player& vexor, int vent) {
    if (!VentNetwork::Exists(vent))
        return Verdict::Hostile;
    auto at = _c.layout.vents.find(vent);
    // No answer can say no. The vent button comes back when a vent enters the
    // Vexor's reach, all its buttons when the next meeting closes.
    if (!Playable() || !vexor.vexor || !vexor.Alive() || vexor.vent != 0 ||
        at == _c.layout.vents.end() || !Near(vexor, at->second)) {
        return Verdict::Refused;
    }
    vexor.vent = vent;
    // Snaps the Vexor from wherever it stood within reach onto the vent itself, in the roster and
    // in the simulation alike.
    vexor.position = at->second.position;
    _c.movement.Place(vexor.number, vexor.position);
    _c.outbox.To(All(), out::EnterVentAck{vexor.number, static_cast<uint8_t>(vent)});
    return Verdict::Accepted;
}

Verdict Match::MoveInVent(Player& vexor, int vent) {
    if (!VentNetwork::Exists(vent))
        return Verdict::Hostile;
    auto at = _c.layout.vents.find(vent);
    // Neither role nor life is checked again: EnterVent let in only a living Vexor, and a meeting
    // empties the vents before anyone can be ejected.
    if (!Playable() || vexor.vent == 0 || !VentNetwork::Connected(vexor.vent, vent) ||
        at == _c.layout.vents.end()) {
        return Verdict::Refused;
    }
    vexor.vent = vent;
    vexor.position = at->second.position;
    _c.movement.Place(vexor.number, vexor.position);
    _c.outbox.To(All(), out::NavigateToVentAck{vexor.number, static_cast<uint8_t>(vent)});
    return Verdict::Accepted;
}

Verdict Match::ExitVent(Player& vexor, int vent) {
    if (!VentNetwork::Exists(vent))
        return Verdict::Hostile;
    // The client asks only from the vent it is in; a meeting that took the
    // Vexor out already sent its ExitVentAck.
    if (!Playable() || vexor.vent == 0 || vexor.vent != vent)
        return Verdict::Refused;
    LeaveVent(vexor);
    return Verdict::Accepted;
}

// Does nothing for a player outside the vents (vent 0), so BeginMeeting can call it for everyone
// present.
void Match::LeaveVent(Player& player) {
    if (player.vent == 0)
        return;
    // Queued before the reset below, because the message names the vent being left.
    _c.outbox.To(All(), out::ExitVentAck{player.number, static_cast<uint8_t>(player.vent)});
    player.vent = 0;
}

// ---- Cameras and admin ------------------------------------------------------

Verdict Match::AccessCamera(Player& player) {
    if (!Playable() || !NearAny(player, _c.layout.cameraScreens))
        return Verdict::Refused;
    _surveillance.Watch(player.number);
    _c.outbox.To(All(), out::AccessCameraAck{true});
    return Verdict::Accepted;
}

Verdict Match::ReleaseCamera(Player& player) {
    // Has to run before the mask is read, so that the player leaving is told. If 2 and 5 watch and
    // 2 stops, the mask holds only 5, and everyone but 5 gets the message.
    if (!_surveillance.StopWatching(player.number))
        return Verdict::Refused;
    // A successful release closes the camera view of every client that has one
    // open, so the players still watching are not told.
    _c.outbox.To(All() & ~_surveillance.WatcherMask(),
                 out::ReleaseCameraAck{true, _surveillance.Watchers()});
    return Verdict::Accepted;
}

Verdict Match::AccessSensors(Player& player) {
    if (!Playable() || !NearAny(player, _c.layout.adminConsoles))
        return Verdict::Refused;
    _surveillance.UseAdmin(player.number);
    _c.outbox.ToOne(player.number, out::AccessSensorsAck{true});
    return Verdict::Accepted;
}

Verdict Match::ReleaseSensors(Player& player) {
    if (!_surveillance.ReleaseAdmin(player.number))
        return Verdict::Refused;
    _c.outbox.ToOne(player.number, out::ReleaseSensorsAck{true});
    return Verdict::Accepted;
}

// ---- Chat -------------------------------------------------------------------

Verdict Match::Chat(Player& sender, const std::string& text, uint64_t nowMs) {
    // Emptiness is judged on the cleaned text, so a message with nothing left after cleaning is
    // refused too.
    auto clean = CleanChatText(text);
    auto to = ChatRecipients(Chat(), sender, _c.roster);
    if (clean.empty() || to == 0)
        return Verdict::Refused;  // the sender showed its own line; nothing waits
    _c.outbox.To(to, out::ChatMessage{sender.number, std::move(clean), nowMs});
    return Verdict::Accepted;
}

// ---- Departures and the end -------------------------------------------------

void Match::PlayerLeft(const Player& player, uint64_t now) {
    if (_result) {
        // Nothing is released or judged after the end; the others still hear it.
        _c.outbox.To(All(), out::PlayerDisconnect{player.number, _tasks.TasksDone(), player.vexor});
        return;
    }
    // Done before the message is built, so the TasksDone it carries already reflects the leaver's
    // abandoned tasks.
    if (!player.vexor)
        _tasks.Abandon(player.number);
    // If the leaver was dead, its body goes as well and can no longer be reported.
    _bodies.erase(player.number);
    _openRepairs.erase(player.number);
    _surveillance.ReleaseAdmin(player.number);
    // Remembered so that the camera release can follow the disconnect message.
    bool watched = _surveillance.StopWatching(player.number);
    _c.outbox.To(All(), out::PlayerDisconnect{player.number, _tasks.TasksDone(), player.vexor});
    if (watched) {
        _c.outbox.To(All() & ~_surveillance.WatcherMask(),
                     out::ReleaseCameraAck{true, _surveillance.Watchers()});
    }
    // The leaver may have been the only one yet to vote. This closes the vote early only if
    // LivingMask no longer counts that player.
    if (_meeting && _meeting->phase() == Meeting::Phase::Voting &&
        _meeting->AllVoted(_c.roster.LivingMask())) {
        EndVoting(now);
    }
    // The vote just closed may have decided the game, and a second verdict would send GameEnd
    // twice.
    if (_result)
        return;
    if (auto outcome = JudgeDeparture(_c.roster, player.vexor, _tasks))
        End(*outcome, now);
}

// For a meltdown in the voting phase the order is: _result is set, EndVoting queues the
// VotingResult and skips its own judging, then GameEnd follows with the meltdown as its reason.
void Match::End(Outcome outcome, uint64_t now) {
    // A game decided during discussion or voting closes the vote first, so
    // the client sees the result before the end.
    if (_meeting && _meeting->phase() != Meeting::Phase::Result) {
        _result = outcome;  // keeps the ejection judge out
        EndVoting(now);
    }
    _result = outcome;
    // Names the Vexors to everyone, which GameStart did only for the Vexors themselves.
    _c.outbox.To(All(), out::GameEnd{static_cast<uint8_t>(outcome.winner), _c.roster.Vexors(),
                                     static_cast<uint8_t>(outcome.reason)});
    Log::Info(kTag, "game over: reason ", int(outcome.reason), ", winner ", int(outcome.winner));
}

}  // namespace vexor::server::game
