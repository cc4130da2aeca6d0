/*
 * Plays an Agent's side of a game by turning room events and the passing clock into walks and
 * requests. Hear only updates timers and step states, apart from letting go of a console; Play
 * reads them on each step and lets one activity act, in a fixed order of priority. Tasks and
 * repairs run through the same kind of step machine, each with one timer whose meaning depends on
 * the step: a pause, the work itself or the wait for an answer. The watch and call timers start at
 * infinity, so neither activity begins before GameStarted has been heard, while a witnessed kill
 * can also bring a call forward.
 */
#include "server/bots/AgentBrain.h"

#include <algorithm>

namespace vexor::server::bots {

void AgentBrain::Hear(const RoomEvent& event, double now) {
    Brain::Hear(event, now);
    switch (event.kind) {
        case RoomEvent::Kind::Killed:
            // A kill counts only when seen alive and within vision. A later one replaces the
            // suspect. min keeps a call that is already due, and CallMeeting still holds it back
            // until _callFloor.
            if (Room().Alive() &&
                game::Distance(Room().position, event.at) <= Room().settings.vision) {
                _suspect = event.killer;
                _callAt = std::min(_callAt, now);
            }
            return;
        case RoomEvent::Kind::GameStarted:
            // Example: at 1000 with an emergencyWait of 15 the floor is 1015. The quick pace then
            // plans a call between 1035 and 1075, the human pace plans none.
            _watchAt = now + Uniform(kWatchEveryFrom, kWatchEveryTo);
            _callsLeft = Room().settings.maxEmergencies;
            _callFloor = now + Room().settings.emergencyWait;
            _callAt = UnprovokedCall(_callFloor);
            return;
        case RoomEvent::Kind::MeetingOver:
            // Both call times are replaced, so a call still owed for a kill seen before the
            // meeting is dropped. The suspect itself is kept.
            _callFloor = ResumeAt() + Room().settings.emergencyCooldown;
            _callAt = UnprovokedCall(_callFloor);
            return;
        case RoomEvent::Kind::MeetingCalled:
            if (_calledAt >= 0)
                --_callsLeft;  // ours, or one that came first: never a call too many
            // Without this reset CallMeeting would later take the answered call for a refused one.
            _calledAt = -1;
            StopWatching(now);  // the client lets go of a console when a meeting starts
            // Back to Walk, so an answer that was still on its way when the meeting began is
            // ignored by the step checks below.
            _taskStep = TaskStep::Walk;
            _repairStep = TaskStep::Walk;
            _reported.clear();  // the meeting cleared the bodies
            return;
        case RoomEvent::Kind::TaskStartAnswered:
            // An answer that comes after DoTasks gave up waiting finds another step and must not
            // start the work timer.
            if (_taskStep != TaskStep::Starting)
                return;
            // A refusal means half a second of pause before the next try. An acceptance sets how
            // long the work lasts: 12 to 22 seconds at a person's pace, else 0.8 to 2.
            _taskStep = event.ok ? TaskStep::Working : TaskStep::Walk;
            if (!event.ok)
                _taskAt = now + 0.5;
            else
                _taskAt = now + (HumanPace() ? Uniform(kPanelFrom, kPanelTo) : Uniform(0.8, 2.0));
            return;
        case RoomEvent::Kind::TaskStepDone:
            if (_taskStep != TaskStep::Ending)
                return;
            _taskStep = TaskStep::Walk;
            _taskAt = now + Uniform(0.1, 0.4);
            return;
        case RoomEvent::Kind::SabotageStarted:
            // Not everyone runs to fix it: now and then nobody does in time.
            _leaveSabotage = Uniform(0, 1) < kLeaveSabotage;
            // Example: a sabotage heard at 100 sends a slow repairer off between 120 and 145, the
            // others at once.
            _repairFrom = _slowRepairer ? now + Uniform(kSlowFrom, kSlowTo) : now;
            // Play gives a running watch precedence over Repair, so the console has to be let go
            // here or the repair would wait for the watch to end.
            if (Room().critical != 0)
                StopWatching(now);
            return;
        case RoomEvent::Kind::RepairStartAnswered:
            if (_repairStep != TaskStep::Starting)
                return;
            // As with tasks: _repairAt now ends either the work or the pause after a refusal.
            _repairStep = event.ok ? TaskStep::Working : TaskStep::Walk;
            _repairAt = now + (event.ok ? Uniform(0.8, 2.0) : 0.5);
            return;
        default:
            return;
    }
}

// A person calls a meeting for a reason (a kill seen); the quick pace now
// and then calls one for none.
double AgentBrain::UnprovokedCall(double floor) {
    // Infinity keeps the time check in CallMeeting closed until the min in Hear replaces it with
    // the time of a witnessed kill.
    return HumanPace() ? kNever : floor + Uniform(20, 60);
}

std::optional<uint8_t> AgentBrain::Suspect() const {
    // A suspect who has died or is no longer in the room's list is not named; one who lives stays
    // the suspect over later meetings.
    const auto it = Room().players.find(_suspect);
    if (it == Room().players.end() || !it->second.alive)
        return std::nullopt;
    return _suspect;
}

// The first activity that returns true takes the whole step, so two of them never steer the Mover
// in the same step. A dead Agent skips reports, repairs and calls but still watches and does
// tasks.
void AgentBrain::Play(double now) {
    if (_watchStep == WatchStep::Watching && Watch(now))
        return;  // a player's input is off while it watches
    if (Room().Alive() && (ReportNearbyBody(now) || Repair(now) || CallMeeting(now)))
        return;
    if (!Watch(now))
        DoTasks(now);
}

// Keeps returning true from the moment the call is due, also while the answer is awaited, which
// holds the Agent at the button instead of sending it back to its tasks.
bool AgentBrain::CallMeeting(double now) {
    const auto& buttons = Knowledge().Layout().emergencyButtons;
    // No meeting came within the timeout: forget the request and try again 5 to 10 seconds later.
    if (_calledAt >= 0 && now >= _calledAt + kAnswerTimeout) {
        _calledAt = -1;  // refused: the call is not spent
        _callAt = now + Uniform(5, 10);
    }
    if (_callsLeft <= 0 || now < std::max(_callAt, _callFloor) || Room().critical != 0 ||
        buttons.empty())
        return false;
    const auto& button = buttons.front();
    Movement().WalkTo(button.position, now);
    // Half the reach leaves a margin: with a reach of 2 it asks from a distance of 1 or less.
    // _calledAt stops a second request while the first is open.
    if (_calledAt < 0 && game::Distance(Room().position, button.position) <= button.reach * 0.5f) {
        Requests().CallMeeting(Room().me);
        _calledAt = now;
    }
    return true;
}

// Sets `spot` only when it returns a nonzero ID, so callers must test the ID before they use the
// pointer. It points into the shared layout, not into a copy.
int AgentBrain::NearestRepairPoint(const game::Spot*& spot) const {
    const auto& room = Room();
    int nearest = 0;
    float best = 1e9f;
    for (const int taskId : room.brokenPoints) {
        const auto* task = Knowledge().Catalogue().TaskById(taskId);
        // An unknown task and an object missing from this map both end up as end(), so one test
        // skips either.
        const auto object = task ? Knowledge().Layout().taskObjects.find(task->objectId)
                                 : Knowledge().Layout().taskObjects.end();
        if (object == Knowledge().Layout().taskObjects.end())
            continue;
        if (const float d = game::Distance(room.position, object->second.position); d < best) {
            best = d;
            nearest = taskId;
            spot = &object->second;
        }
    }
    return nearest;
}

bool AgentBrain::Repair(double now) {
    const auto& room = Room();
    const auto broken = [&](int taskId) {
        return std::find(room.brokenPoints.begin(), room.brokenPoints.end(), taskId) !=
               room.brokenPoints.end();
    };
    // Checked before anything else, or the Agent would go on working at a point that is no longer
    // broken.
    if (_repairStep != TaskStep::Walk && !broken(_repairTask))
        _repairStep = TaskStep::Walk;  // fixed by someone else, or the sabotage is over
    const game::Spot* spot = nullptr;
    const int nearest = NearestRepairPoint(spot);
    // Leaving here on 0 is also what keeps the null `spot` from being used below.
    if (nearest == 0 || _leaveSabotage || now < _repairFrom)
        return false;
    switch (_repairStep) {
        case TaskStep::Walk:
            Movement().WalkTo(spot->position, now);
            // In this step _repairAt is the pause after a refusal or a finished try. The nearest
            // point is chosen anew on each step of the walk.
            if (now < _repairAt ||
                game::Distance(room.position, spot->position) > spot->reach * 0.5f)
                return true;
            Requests().StartRepair(nearest);
            // Remembered because another point may be the nearest by the time the work is done;
            // EndRepair must name the one that was started.
            _repairTask = nearest;
            _repairStep = TaskStep::Starting;
            _repairAt = now + kAnswerTimeout;
            return true;
        case TaskStep::Working:
            if (now < _repairAt)
                return true;
            // No answer is awaited: the fix comes as the point's end for everyone.
            Requests().EndRepair(room.critical, _repairTask);
            // If the point is still broken after this pause of 0.3 to 0.6 seconds, the walk step
            // starts the repair over.
            _repairStep = TaskStep::Walk;
            _repairAt = now + Uniform(0.3, 0.6);
            return true;
        case TaskStep::Starting:
        case TaskStep::Ending:
            if (now >= _repairAt)
                _repairStep = TaskStep::Walk;  // no answer: try again
            return true;
    }
    return false;
}

// Goes from None to Walk to Watching and back. True means the visit uses up this step; false
// leaves it to DoTasks.
bool AgentBrain::Watch(double now) {
    const auto& layout = Knowledge().Layout();
    if (_watchStep == WatchStep::None) {
        if (now < _watchAt || Room().critical != 0)
            return false;
        _watchCameras = Uniform(0, 1) < 0.5;
        _watchStep = WatchStep::Walk;
        // One timer serves twice: first it limits the walk to 20 seconds, then, on arrival, it is
        // set again to the end of the watch.
        _watchUntil = now + kWatchWalk;
    }
    const auto& consoles = _watchCameras ? layout.cameraScreens : layout.adminConsoles;
    // A map without the chosen kind of console ends the visit, and StopWatching plans the next
    // one.
    if (consoles.empty()) {
        StopWatching(now);
        return false;
    }
    const game::Spot& console = consoles.front();
    if (_watchStep == WatchStep::Watching) {
        if (now >= _watchUntil)
            StopWatching(now);
        return true;  // standing at the screen
    }
    Movement().WalkTo(console.position, now);
    if (now >= _watchUntil) {
        StopWatching(now);
        return false;
    }
    if (game::Distance(Room().position, console.position) <= console.reach * 0.5f) {
        if (_watchCameras)
            Requests().AccessCamera();
        else
            Requests().AccessSensors();
        _watchStep = WatchStep::Watching;
        _watchUntil = now + Uniform(kWatchFrom, kWatchTo);
    }
    return true;
}

void AgentBrain::StopWatching(double now) {
    if (_watchStep == WatchStep::Watching && _watchCameras)
        Requests().ReleaseCamera();
    else if (_watchStep == WatchStep::Watching)
        Requests().ReleaseSensors();
    // The next visit comes 10 to 80 seconds later. Without a visit in progress the planned time
    // stays as it is.
    if (_watchStep != WatchStep::None)
        _watchAt = now + Uniform(kWatchEveryFrom, kWatchEveryTo) * 2;
    // Reset last, since the release and the new time above both depend on the old step.
    _watchStep = WatchStep::None;
}

bool AgentBrain::ReportNearbyBody(double now) {
    const auto& room = Room();
    const auto unreported = [&](uint8_t dead) {
        return std::find(_reported.begin(), _reported.end(), dead) == _reported.end();
    };
    // Bodies within reach come first, in a pass of their own, so one close by is reported even if
    // a farther one stands earlier in the list.
    for (const auto& [dead, at] : room.bodies) {
        if (unreported(dead) &&
            game::Distance(room.position, at) <= Knowledge().Layout().bodyReach * 0.7f) {
            Requests().ReportBody(dead);
            _reported.push_back(dead);  // once: the server answers with the meeting
            return true;
        }
    }
    // Walk over to a body in sight.
    for (const auto& [dead, at] : room.bodies) {
        if (unreported(dead) && game::Distance(room.position, at) <= room.settings.vision) {
            Movement().WalkTo(at, now);
            return true;
        }
    }
    return false;
}

// Picks the row afresh on each call, and the step machine below acts on whatever row that gives.
void AgentBrain::DoTasks(double now) {
    const auto& room = Room();
    const auto& objects = Knowledge().Layout().taskObjects;
    // The first unfinished row whose next step is on this map.
    int row = -1;
    const game::Spot* spot = nullptr;
    for (std::size_t i = 0; i < room.tasks.size() && !spot; ++i) {
        const auto& r = room.tasks[i];
        if (r.done >= r.steps)
            continue;
        // `done` is also the index of the next step: with 1 of 3 steps done it looks up index 1,
        // the second step.
        const auto object =
            objects.find(r.task->StepObject(static_cast<std::size_t>(r.set), r.done));
        if (object != objects.end()) {
            row = static_cast<int>(i);
            spot = &object->second;
        }
    }
    // No step left that this map can offer: wait at the first emergency button, if there is one.
    if (!spot) {
        if (!Knowledge().Layout().emergencyButtons.empty())
            Movement().WalkTo(Knowledge().Layout().emergencyButtons.front().position, now);
        return;
    }
    switch (_taskStep) {
        case TaskStep::Walk:
            Movement().WalkTo(spot->position, now);
            if (now < _taskAt || game::Distance(room.position, spot->position) > spot->reach * 0.5f)
                return;
            Requests().StartTask(row);
            _taskStep = TaskStep::Starting;
            _taskAt = now + kAnswerTimeout;
            return;
        case TaskStep::Working:
            // Hear set this time when the start was accepted.
            if (now < _taskAt)
                return;
            Requests().EndTask(row);
            // Only TaskStepDone completes the step. If it does not come in time, the whole step is
            // started again from Walk.
            _taskStep = TaskStep::Ending;
            _taskAt = now + kAnswerTimeout;
            return;
        case TaskStep::Starting:
        case TaskStep::Ending:
            if (now >= _taskAt)
                _taskStep = TaskStep::Walk;  // no answer: try again
            return;
    }
}

}  // namespace vexor::server::bots
