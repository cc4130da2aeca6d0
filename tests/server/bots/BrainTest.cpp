#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

#include "BotParts.h"
#include "server/bots/AgentBrain.h"
#include "server/bots/VexorBrain.h"

namespace vexor::server::bots::testing {
namespace {

using Event = RoomEvent::Kind;

// A one-step task at a real task object of the station.
struct Task {
    explicit Task(int id, int object) : def{id, "Short", object, {}} {}
    RoomState::TaskRow Row() const { return {&def, 0, 0, def.StepCount(0)}; }
    game::TaskDef def;
};

const game::Spot& SomeTaskObject() {
    return Station().Layout().taskObjects.begin()->second;
}
int SomeTaskObjectId() {
    return Station().Layout().taskObjects.begin()->first;
}

// An Agent at its task object asks to start it, ends it once the work is
// done, and walks on only on the server's word; a refused start and an
// unanswered request are tried again.
TEST(AgentBrain, DoesATaskStepWithTheClientsRequestsAndDelays) {
    BrainRig rig;
    const Task task(7, SomeTaskObjectId());
    rig.room.tasks = {task.Row()};
    rig.Place(SomeTaskObject().position);
    AgentBrain agent(rig.Parts());
    const auto starts = [&] { return rig.sink.Of(Kind::TaskStart).size(); };

    agent.Step(0);
    ASSERT_EQ(starts(), 1u);
    EXPECT_EQ(rig.sink.Of(Kind::TaskStart)[0].As<UDPPackets::TaskStart>()->TaskID(), 0);
    agent.Step(1.9);
    EXPECT_EQ(starts(), 1u) << "waits for the answer";

    agent.Hear({.kind = Event::TaskStartAnswered, .ok = false}, 1.9);
    agent.Step(2.3);
    EXPECT_EQ(starts(), 1u) << "a refusal waits half a second";
    agent.Step(2.5);
    ASSERT_EQ(starts(), 2u);

    agent.Hear({.kind = Event::TaskStartAnswered, .ok = true}, 2.5);
    agent.Step(3.2);
    EXPECT_TRUE(rig.sink.Of(Kind::TaskEnd).empty()) << "the work takes at least 0.8 s";
    agent.Step(4.6);
    ASSERT_EQ(rig.sink.Of(Kind::TaskEnd).size(), 1u);
    EXPECT_EQ(rig.sink.Of(Kind::TaskEnd)[0].As<UDPPackets::TaskEnd>()->TaskID(), 0);

    rig.room.tasks[0].done = 1;  // the server counted it
    agent.Hear({.kind = Event::TaskStepDone}, 5.0);
    agent.Step(5.5);
    EXPECT_EQ(starts(), 2u) << "nothing left to do";
    EXPECT_EQ(rig.sink.Of(Kind::TaskEnd).size(), 1u);
    for (const auto& m : rig.sink.sent)
        EXPECT_TRUE(m.reliable);

    BrainRig unanswered;
    unanswered.room.tasks = {task.Row()};
    unanswered.Place(SomeTaskObject().position);
    AgentBrain waiting(unanswered.Parts());
    for (double t : {0.0, 1.9, 2.0, 2.1})
        waiting.Step(t);
    EXPECT_EQ(unanswered.sink.Of(Kind::TaskStart).size(), 2u);
}

// A row whose step lies on no object of this map is passed over: the row
// number of the request is the next one's.
TEST(AgentBrain, PassesOverATaskOffTheMap) {
    BrainRig rig;
    const Task nowhere(8, 99999), here(9, SomeTaskObjectId());
    rig.room.tasks = {nowhere.Row(), here.Row()};
    rig.Place(SomeTaskObject().position);
    AgentBrain agent(rig.Parts());
    agent.Step(0);
    ASSERT_EQ(rig.sink.Of(Kind::TaskStart).size(), 1u);
    EXPECT_EQ(rig.sink.Of(Kind::TaskStart)[0].As<UDPPackets::TaskStart>()->TaskID(), 1);
}

// A body within reach is reported once, not on every step until the
// meeting; one farther away but in sight is walked to.
TEST(AgentBrain, ReportsABodyInReachOnceAndWalksToOneInSight) {
    BrainRig rig;
    rig.Place(SomeTaskObject().position);
    rig.room.players[5] = {.alive = false};
    rig.room.bodies[5] = rig.room.position;
    AgentBrain agent(rig.Parts());
    for (double t = 0; t < 0.5; t += 0.1)
        agent.Step(t);
    const auto reports = rig.sink.Of(Kind::ReportBody);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].As<UDPPackets::ReportBody>()->PlayerNumber(), 5);
    EXPECT_EQ(rig.stats.reports, 1);

    BrainRig far;
    far.Place(SomeTaskObject().position);
    far.room.players[5] = {.alive = false};
    far.room.bodies[5] = far.room.position + Vec2{3, 0};
    AgentBrain walker(far.Parts());
    walker.Step(0);
    EXPECT_TRUE(far.sink.Of(Kind::ReportBody).empty());
    EXPECT_NE(far.mover.Direction(), Vec2{});
}

// Whom an Agent votes for: the killer it saw, if that one still lives.
TEST(AgentBrain, VotesOutTheKillerItSaw) {
    struct Case {
        const char* name;
        float killDistance;  // from us; our vision is 6
        bool killerAlive;
        bool weAlive;
        std::optional<int> vote;  // nothing: no vote sent
    };
    const Case cases[] = {
        {"seen", 3, true, true, 3},
        {"out of sight", 9, true, true, -1},
        {"the killer is gone", 3, false, true, -1},
        {"the dead do not vote", 3, true, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BrainRig rig;
        rig.Place({0, 0});
        rig.room.players[3] = {.alive = c.killerAlive};
        rig.room.players[4] = {.alive = false};
        rig.room.players[1].alive = c.weAlive;
        AgentBrain agent(rig.Parts());
        agent.Hear({.kind = Event::Killed, .killer = 3, .victim = 4, .at = {c.killDistance, 0}}, 0);
        rig.room.meeting = true;
        agent.Hear({.kind = Event::MeetingCalled}, 1);
        agent.Step(2);
        agent.Hear({.kind = Event::VotingStarted, .seconds = 10}, 3);
        agent.Step(3.1);
        EXPECT_TRUE(rig.sink.Of(Kind::RegisterVote).empty()) << "a moment after voting opens";
        agent.Step(8);
        agent.Step(9);
        const auto votes = rig.sink.Of(Kind::RegisterVote);
        if (!c.vote) {
            EXPECT_TRUE(votes.empty());
            continue;
        }
        ASSERT_EQ(votes.size(), 1u);
        const auto* vote = votes[0].As<UDPPackets::RegisterVote>();
        EXPECT_EQ(vote->PlayerNumber(), 1);
        EXPECT_EQ(vote->Vote(), *c.vote);
    }
}

// The room a Vexor hunts in: us (2) next to Agent 1, Agent 3 at `witness`.
struct Hunt : BrainRig {
    explicit Hunt(float witness) {
        room.me = 2;
        room.vexors = {2};
        room.settings.killDistance = 1;
        room.players = {{1, {.position = {0.3f, 0}}}, {2, {}}, {3, {.position = {witness, 0}}}};
        Place({0, 0});
    }
};

// When a Vexor kills: once its cooldown is over, alone with its prey at
// once, in front of a witness only after hunting `patience` seconds.
TEST(VexorBrain, KillsWhenAloneOrOnceItsPatienceRanOut) {
    struct Case {
        const char* name;
        float witness;  // distance of the other Agent
        double at;      // when the Vexor decides, hunting since 0
        bool kills;
    };
    const Case cases[] = {
        {"alone, cooldown over", 9, 4.1, true},
        {"alone, cooldown running", 9, 3.9, false},
        {"watched, still patient", 2, 5.0, false},
        {"watched, patience spent", 2, 6.1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Hunt rig(c.witness);
        rig.room.settings.startCooldown = 4;
        VexorBrain vexor(rig.Parts(), /*patience=*/6);
        vexor.Hear({.kind = Event::GameStarted}, 0);
        vexor.Step(0);
        vexor.Step(c.at);
        const auto kills = rig.sink.Of(Kind::KillPlayer);
        ASSERT_EQ(kills.size(), c.kills ? 1u : 0u);
        if (c.kills) {
            EXPECT_EQ(kills[0].As<UDPPackets::KillPlayer>()->PlayerNumber(), 1);
        }
    }
}

// At a person's pace a Vexor waits past its cooldown, kills only an Agent in
// sight with nobody else in sight however long it waits, and otherwise
// fakes tasks rather than chase anyone across the map.
TEST(VexorBrain, AtAPersonsPaceKillsOnlyUnseenAndNotTheMomentItMay) {
    struct Case {
        const char* name;
        float prey;     // distance of Agent 1
        float witness;  // distance of Agent 3
        double at;      // when the Vexor decides
        bool kills;
    };
    const Case cases[] = {
        {"cooldown over, the Agents not yet spread", 0.3f, 40, 28.9, false},
        {"alone, past its hesitation", 0.3f, 40, 49.1, true},
        {"watched from within sight", 0.3f, 5.5f, 60, false},
        {"nobody in sight", 12, 40, 60, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Hunt rig(c.witness);
        rig.room.players[1].position = {c.prey, 0};
        rig.room.settings.startCooldown = 4;
        VexorBrain vexor(rig.Parts(Pace::Human), /*patience=*/6);
        vexor.Hear({.kind = Event::GameStarted}, 0);
        for (double t = 0; t <= c.at; t += 0.5)
            vexor.Step(t);
        EXPECT_EQ(!rig.sink.Of(Kind::KillPlayer).empty(), c.kills);
    }
}

// After its kill a Vexor takes the nearest vent: in, through to a connected
// vent, out; each step waits for the server's answer.
TEST(VexorBrain, SlipsAwayThroughAVentAfterItsKill) {
    Hunt rig(9);
    const auto& [vent, spot] = *Station().Layout().vents.begin();
    rig.Place(spot.position);
    VexorBrain vexor(rig.Parts(), 6);
    vexor.Hear({.kind = Event::Killed, .killer = 2, .victim = 1, .at = {0.3f, 0}}, 0);
    vexor.Step(0.1);
    const auto enter = rig.sink.Of(Kind::EnterVent);
    ASSERT_EQ(enter.size(), 1u);
    EXPECT_EQ(enter[0].As<UDPPackets::EnterVent>()->VentIndex(), vent);

    vexor.Hear({.kind = Event::VentEntered, .vent = vent}, 0.2);
    vexor.Step(0.5);
    EXPECT_TRUE(rig.sink.Of(Kind::NavigateToVent).empty()) << "a moment inside first";
    vexor.Step(1.2);
    const auto moves = rig.sink.Of(Kind::NavigateToVent);
    ASSERT_EQ(moves.size(), 1u);
    const int to = moves[0].As<UDPPackets::NavigateToVent>()->VentIndex();
    EXPECT_TRUE(game::VentNetwork::Connected(vent, to)) << vent << " to " << to;

    vexor.Hear({.kind = Event::VentMoved, .vent = to}, 1.3);
    vexor.Step(2.3);
    const auto exits = rig.sink.Of(Kind::ExitVent);
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].As<UDPPackets::ExitVent>()->VentIndex(), to);
    vexor.Hear({.kind = Event::VentLeft, .vent = to}, 2.4);
    EXPECT_TRUE(rig.sink.Of(Kind::KillPlayer).empty()) << "busy in the vents";
}

// A Vexor sets off a sabotage of the catalogue once the buttons' cooldown is
// over, not before, and none while a critical one runs; after a try it
// waits a while, whatever the server made of it.
TEST(VexorBrain, SabotagesWhenItsCooldownIsOverAndNotBefore) {
    ASSERT_FALSE(Station().Catalogue().sabotages.empty());
    Hunt rig(9);
    rig.room.players.erase(1);  // nobody to hunt
    rig.room.players.erase(3);
    rig.room.settings.startCooldown = 10;
    VexorBrain vexor(rig.Parts(), 6);
    vexor.Hear({.kind = Event::GameStarted}, 0);
    const auto sabotages = [&] { return rig.sink.Of(Kind::Sabotage); };
    for (double t = 0; t < 12.9; t += 0.1)
        vexor.Step(t);
    EXPECT_TRUE(sabotages().empty()) << "the cooldown and a few seconds more";
    double at = 13;
    for (; at < 26 && sabotages().empty(); at += 0.1)
        vexor.Step(at);
    ASSERT_EQ(sabotages().size(), 1u);
    const int id = sabotages()[0].As<UDPPackets::Sabotage>()->SabotageId();
    EXPECT_NE(Station().Catalogue().SabotageById(id), nullptr);
    for (double t = at; t < at + 7.9; t += 0.1)
        vexor.Step(t);
    EXPECT_EQ(sabotages().size(), 1u) << "a try is not repeated at once";

    rig.room.critical = id;  // whatever it was, one runs now
    for (double t = at + 8; t < at + 60; t += 0.5)
        vexor.Step(t);
    EXPECT_EQ(sabotages().size(), 1u) << "none while a critical sabotage runs";
}

// A critical sabotage of the catalogue whose repair points all lie on this map.
const game::SabotageDef& RepairableSabotage() {
    const auto& k = Station();
    const auto onMap = [&](int taskId) {
        const auto* task = k.Catalogue().TaskById(taskId);
        return task && k.Layout().taskObjects.count(task->objectId) > 0;
    };
    for (const auto& def : k.Catalogue().sabotages) {
        if (!def.Door() && def.HasRepairPoints() && !def.tasks.empty() &&
            std::all_of(def.tasks.begin(), def.tasks.end(), onMap))
            return def;
    }
    ADD_FAILURE() << "no repairable sabotage on the station";
    static const game::SabotageDef none;
    return none;
}

// Where the object of task `taskId` stands; the task is on the map.
const game::Spot& SpotOf(int taskId) {
    return Station().Layout().taskObjects.at(Station().Catalogue().TaskById(taskId)->objectId);
}

// While a critical sabotage runs an Agent leaves its task, walks to a broken
// repair point, opens it, works on it and finishes it; a point fixed by
// someone else is given up.
TEST(AgentBrain, WalksToAndRepairsARunningCriticalSabotage) {
    const auto& def = RepairableSabotage();
    ASSERT_FALSE(def.tasks.empty());
    const int point = def.tasks.front();
    const game::Spot& spot = SpotOf(point);
    BrainRig rig;
    const Task task(7, SomeTaskObjectId());
    rig.room.tasks = {task.Row()};
    rig.room.critical = def.id;
    rig.room.brokenPoints = {point};
    rig.Place(spot.position + Vec2{spot.reach + 3, 0});
    AgentBrain agent(rig.Parts());
    agent.Step(0);
    EXPECT_NE(rig.mover.Direction(), Vec2{}) << "on its way";
    EXPECT_TRUE(rig.sink.Of(Kind::SabotageTaskStart).empty()) << "too far to use it";

    rig.Place(spot.position);
    agent.Step(0.1);
    const auto starts = rig.sink.Of(Kind::SabotageTaskStart);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].As<UDPPackets::SabotageTaskStart>()->TaskId(), point);
    agent.Hear({.kind = Event::RepairStartAnswered, .ok = true}, 0.2);
    agent.Step(0.9);
    EXPECT_TRUE(rig.sink.Of(Kind::SabotageTaskEnd).empty()) << "the work takes at least 0.8 s";
    agent.Step(2.3);
    const auto ends = rig.sink.Of(Kind::SabotageTaskEnd);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].As<UDPPackets::SabotageTaskEnd>()->SabotageId(), def.id);
    EXPECT_EQ(ends[0].As<UDPPackets::SabotageTaskEnd>()->TaskId(), point);
    EXPECT_TRUE(rig.sink.Of(Kind::TaskStart).empty()) << "the repair comes first";

    // Opened again, then fixed by another player: back to the task.
    agent.Step(3);
    ASSERT_EQ(rig.sink.Of(Kind::SabotageTaskStart).size(), 2u);
    agent.Hear({.kind = Event::RepairStartAnswered, .ok = true}, 3.1);
    rig.room.brokenPoints.clear();
    rig.room.critical = 0;
    rig.Place(SomeTaskObject().position);
    agent.Step(6);
    EXPECT_EQ(rig.sink.Of(Kind::SabotageTaskEnd).size(), 1u);
    EXPECT_EQ(rig.sink.Of(Kind::TaskStart).size(), 1u);
}

// A saboteur sets off the energy meltdown as soon as the buttons are armed,
// tries again soon when the server did not start it, and lies low until it
// went off and while it runs: alone with its prey it neither hunts nor
// kills. Once it is over it hunts again.
TEST(VexorBrain, ASaboteurSetsOffTheMeltdownAtOnceAndLiesLowUntilItIsOver) {
    const auto& sabotages = Station().Catalogue().sabotages;
    const auto energy = std::find_if(sabotages.begin(), sabotages.end(), [](const auto& def) {
        return def.Kind() == game::SabotageKind::Energy;
    });
    ASSERT_NE(energy, sabotages.end());
    Hunt rig(9);  // alone with its prey
    rig.room.settings.startCooldown = 10;
    VexorBrain vexor(rig.Parts(), 6, /*saboteur=*/true);
    vexor.Hear({.kind = Event::GameStarted}, 0);
    const auto asked = [&] { return rig.sink.Of(Kind::Sabotage); };
    double at = 9.9;
    vexor.Step(at);
    EXPECT_TRUE(asked().empty()) << "not before the cooldown";
    for (; at < 12.1 && asked().empty(); at += 0.1)
        vexor.Step(at);
    ASSERT_EQ(asked().size(), 1u) << "within 2 s of the cooldown";
    EXPECT_EQ(asked()[0].As<UDPPackets::Sabotage>()->SabotageId(), energy->id);
    for (double t = at; t < at + 4.1; t += 0.1)
        vexor.Step(t);
    ASSERT_EQ(asked().size(), 2u) << "not started: asked again within 4 s";
    EXPECT_EQ(asked()[1].As<UDPPackets::Sabotage>()->SabotageId(), energy->id);
    at += 4.1;

    rig.room.critical = energy->id;
    vexor.Hear({.kind = Event::SabotageStarted, .sabotage = energy->id}, at);
    for (double t = at; t < at + 3; t += 0.1)
        vexor.Step(t);
    EXPECT_TRUE(rig.sink.Of(Kind::KillPlayer).empty()) << "lies low all along";
    EXPECT_EQ(rig.mover.Direction(), Vec2{});
    EXPECT_EQ(asked().size(), 2u) << "none while it runs";

    rig.room.critical = 0;
    vexor.Hear({.kind = Event::SabotageOver, .sabotage = energy->id}, at + 3);
    vexor.Step(at + 3.1);
    EXPECT_EQ(rig.sink.Of(Kind::KillPlayer).size(), 1u) << "hunts again once it is over";
}

// A slow Agent goes on with its own business for a while after a critical
// sabotage started, and only then comes to repair it.
TEST(AgentBrain, ASlowAgentKeepsToItsTaskForAWhileBeforeItRepairs) {
    const auto& def = RepairableSabotage();
    ASSERT_FALSE(def.tasks.empty());
    const int point = def.tasks.front();
    const game::Spot& spot = SpotOf(point);
    BrainRig rig;
    const Task task(7, SomeTaskObjectId());
    rig.room.tasks = {task.Row()};
    rig.Place(SomeTaskObject().position);
    AgentBrain agent(rig.Parts(), /*slowRepairer=*/true);
    rig.room.critical = def.id;
    rig.room.brokenPoints = {point};
    agent.Hear({.kind = Event::SabotageStarted, .sabotage = def.id}, 0);
    agent.Step(0.1);
    EXPECT_EQ(rig.sink.Of(Kind::TaskStart).size(), 1u) << "its own task first";
    rig.Place(spot.position);
    double t = 0.2;
    for (; t < AgentBrain::kSlowFrom - 0.1; t += 0.5)
        agent.Step(t);
    EXPECT_TRUE(rig.sink.Of(Kind::SabotageTaskStart).empty()) << "not yet, though it stands there";
    for (; t <= AgentBrain::kSlowTo + 0.1 && rig.sink.Of(Kind::SabotageTaskStart).empty(); t += 0.5)
        agent.Step(t);
    EXPECT_EQ(rig.sink.Of(Kind::SabotageTaskStart).size(), 1u) << "at the latest then";
}

// Now and then an Agent walks to the security screen or the admin console,
// asks for it there only, stands watching a few seconds and lets go; a
// meeting makes it let go at once, and no visit starts while a critical
// sabotage runs.
TEST(AgentBrain, WatchesTheCamerasOrTheAdminMapNowAndThen) {
    const auto& layout = Station().Layout();
    ASSERT_FALSE(layout.cameraScreens.empty());
    ASSERT_FALSE(layout.adminConsoles.empty());
    ASSERT_FALSE(layout.emergencyButtons.empty());
    struct Console {
        Kind access, release;
        const game::Spot* spot;
    };
    const Console consoles[] = {
        {Kind::AccessCamera, Kind::ReleaseCamera, &layout.cameraScreens.front()},
        {Kind::AccessSensors, Kind::ReleaseSensors, &layout.adminConsoles.front()}};
    std::set<Kind> seen;
    for (int seed = 1; seen.size() < 2 && seed < 40; ++seed) {
        SCOPED_TRACE(seed);
        BrainRig rig;
        rig.random = BotRandom(static_cast<uint64_t>(seed));
        rig.Place(layout.emergencyButtons.front().position);  // nothing to do: waits there
        AgentBrain agent(rig.Parts());
        agent.Hear({.kind = Event::GameStarted}, 0);
        double t = 0;
        for (; t < AgentBrain::kWatchEveryTo + 1 && rig.mover.Direction() == Vec2{}; t += 0.5)
            agent.Step(t);
        ASSERT_NE(rig.mover.Direction(), Vec2{}) << "on its way by then";
        const Console* watched = nullptr;
        for (const Console& c : consoles) {
            rig.Place(c.spot->position);
            agent.Step(t += 0.1);
            if (!rig.sink.Of(c.access).empty())
                watched = &c;
            if (watched)
                break;
        }
        ASSERT_NE(watched, nullptr);
        EXPECT_EQ(rig.sink.Of(Kind::AccessCamera).size() + rig.sink.Of(Kind::AccessSensors).size(),
                  1u)
            << "one console, asked at it";
        rig.mover.SendInputs(rig.sink, t);
        agent.Step(t + AgentBrain::kWatchFrom - 0.2);
        EXPECT_EQ(rig.mover.Direction(), Vec2{}) << "stands watching";
        EXPECT_TRUE(rig.sink.Of(watched->release).empty());
        if (seen.insert(watched->access).second && seen.size() == 1)
            agent.Hear({.kind = Event::MeetingCalled}, t + 1);  // lets go at once
        else
            agent.Step(t + AgentBrain::kWatchTo + 0.1);
        EXPECT_EQ(rig.sink.Of(watched->release).size(), 1u);

        rig.room.critical = RepairableSabotage().id;  // nothing broken here to walk to
        for (double later = t + 7; later < t + 200; later += 1)
            agent.Step(later);
        EXPECT_EQ(rig.sink.Of(watched->access).size(), 1u) << "none while a critical one runs";
    }
    EXPECT_EQ(seen.size(), 2u) << "both the cameras and the admin map";
}

// An Agent that saw a kill calls a meeting at the button, not before the
// room's wait after the start and never more often than the room allows; a
// call the server left unanswered is not spent.
TEST(AgentBrain, CallsAtMostTheAllowedEmergencyMeetings) {
    ASSERT_FALSE(Station().Layout().emergencyButtons.empty());
    const auto& button = Station().Layout().emergencyButtons.front();
    BrainRig rig;
    rig.room.settings.maxEmergencies = 2;
    rig.room.settings.emergencyWait = 5;
    rig.room.players[3] = {};
    rig.Place(button.position);
    AgentBrain agent(rig.Parts());
    const auto calls = [&] { return rig.sink.Of(Kind::EmergencyMeeting).size(); };
    agent.Hear({.kind = Event::GameStarted}, 0);
    agent.Hear({.kind = Event::Killed, .killer = 3, .victim = 4, .at = button.position}, 1);
    for (double t = 1; t < 4.9; t += 0.1)
        agent.Step(t);
    EXPECT_EQ(calls(), 0u) << "the room's wait after the start";
    agent.Step(5);
    ASSERT_EQ(calls(), 1u);
    EXPECT_EQ(
        rig.sink.Of(Kind::EmergencyMeeting)[0].As<UDPPackets::EmergencyMeeting>()->PlayerNumber(),
        1);
    agent.Step(6);
    EXPECT_EQ(calls(), 1u) << "waits for the meeting";

    // Unanswered: called again later, still the first of two.
    for (double t = 7.1; t < 18; t += 0.1)
        agent.Step(t);
    ASSERT_EQ(calls(), 2u);
    // Each call answered by its meeting: after the second, none is left.
    double t = 18;
    int meetings = 0;
    for (std::size_t answered = calls(); t < 400; t += 0.25) {
        agent.Step(t);
        if (calls() == answered)
            continue;
        answered = calls();
        ++meetings;
        rig.room.meeting = true;
        agent.Hear({.kind = Event::MeetingCalled}, t);
        rig.room.meeting = false;
        agent.Hear({.kind = Event::MeetingOver}, t + 1);
        agent.Hear({.kind = Event::Killed, .killer = 3, .victim = 4, .at = button.position}, t + 3);
        t += 3;
    }
    EXPECT_EQ(meetings, 2) << "a third call would have made a third meeting";
}

// At a person's pace an Agent works a panel's time on each step and calls
// no meeting without having seen a kill.
TEST(AgentBrain, AtAPersonsPaceTakesAPanelsTimeAndCallsOnlyForAKill) {
    BrainRig rig;
    const Task task(7, SomeTaskObjectId());
    rig.room.tasks = {task.Row()};
    rig.Place(SomeTaskObject().position);
    AgentBrain agent(rig.Parts(Pace::Human));
    agent.Step(0);
    agent.Hear({.kind = Event::TaskStartAnswered, .ok = true}, 0);
    agent.Step(AgentBrain::kPanelFrom - 0.1);
    EXPECT_TRUE(rig.sink.Of(Kind::TaskEnd).empty());
    agent.Step(AgentBrain::kPanelTo + 0.1);
    EXPECT_EQ(rig.sink.Of(Kind::TaskEnd).size(), 1u);

    const auto& button = Station().Layout().emergencyButtons.front();
    BrainRig idle;
    idle.room.settings.maxEmergencies = 1;
    idle.Place(button.position);
    AgentBrain waiting(idle.Parts(Pace::Human));
    const double start = 1.8e9;  // a bot's clock is unix time
    waiting.Hear({.kind = Event::GameStarted}, start);
    for (double t = start; t < start + 300; t += 0.5)
        waiting.Step(t);
    EXPECT_TRUE(idle.sink.Of(Kind::EmergencyMeeting).empty()) << "no reason, no meeting";
    idle.room.players[3] = {};
    waiting.Hear({.kind = Event::Killed, .killer = 3, .victim = 4, .at = button.position},
                 start + 300);
    waiting.Step(start + 300.5);
    EXPECT_EQ(idle.sink.Of(Kind::EmergencyMeeting).size(), 1u);
}

// A bot says a line now and then in a meeting's discussion, at most one a
// meeting, never outside one and never dead.
TEST(Brain, SaysCannedLinesInMeetingsOnly) {
    BrainRig rig;
    AgentBrain agent(rig.Parts());
    const auto lines = [&] { return rig.sink.Of(Kind::ChatMessage).size(); };
    double t = 0;
    std::size_t before = 0;
    for (int meeting = 0; meeting < 12; ++meeting, t += 10) {
        rig.room.meeting = true;
        agent.Hear({.kind = Event::MeetingCalled}, t);
        for (double s = t; s < t + 3; s += 0.1)
            agent.Step(s);
        EXPECT_LE(lines() - before, 1u);
        before = lines();
        rig.room.meeting = false;
        agent.Hear({.kind = Event::MeetingOver}, t + 3);
        for (double s = t + 3; s < t + 10; s += 0.1)
            agent.Step(s);
        EXPECT_EQ(lines(), before) << "no chat outside meetings";
    }
    EXPECT_GE(lines(), 3u);
    for (const auto& m : rig.sink.Of(Kind::ChatMessage)) {
        const auto* chat = m.As<UDPPackets::ChatMessage>();
        ASSERT_NE(chat, nullptr);
        EXPECT_EQ(chat->PlayerNumber(), 1);
        EXPECT_GT(chat->Message()->size(), 0u);
    }

    rig.room.players[1].alive = false;
    rig.room.meeting = true;
    for (int meeting = 0; meeting < 6; ++meeting, t += 10) {
        agent.Hear({.kind = Event::MeetingCalled}, t);
        for (double s = t; s < t + 3; s += 0.1)
            agent.Step(s);
    }
    EXPECT_EQ(lines(), before) << "the dead keep quiet";
}

}  // namespace
}  // namespace vexor::server::bots::testing
