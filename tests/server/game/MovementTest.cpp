/*
 * Tests movement first on InputQueue alone, which orders, deduplicates, clamps and rations a
 * client's inputs, and then in rooms where those inputs move players and appear in world states.
 * The queue works in ticks: Accept adds inputs from a given prediction id on, BeginTick opens a
 * tick, and Take hands out inputs until none is left or the budget is spent. The room tests go on
 * to vents, which hold a player still while inputs keep being consumed, and to cameras and
 * sensors, where it matters who hears of a change.
 */
#include <gtest/gtest.h>

#include "RoomHarness.h"

namespace vexor::server::game::testing {
namespace {

TEST(InputQueue, AppliesEachPredictionIdOnceInOrder) {
    InputQueue q;
    // The first argument is the id of the first input in the list. This message holds ids 0 and 1;
    // the next repeats them and adds id 2. The one starting at 5 returns true but queues nothing,
    // so Applied ends at 3, the next id expected.
    ASSERT_TRUE(q.Accept(0, std::vector<Vec2>{{1, 0}, {0, 1}}));
    ASSERT_TRUE(q.Accept(0, std::vector<Vec2>{{1, 0}, {0, 1}, {-1, 0}}));  // resent plus one
    ASSERT_TRUE(q.Accept(5, std::vector<Vec2>{{9, 9}}));  // a hole: no honest client leaves one
    q.BeginTick();
    std::vector<Vec2> taken;
    while (auto v = q.Take())
        taken.push_back(*v);
    EXPECT_EQ(taken, (std::vector<Vec2>{{1, 0}, {0, 1}, {-1, 0}}));
    EXPECT_EQ(q.Applied(), 3u);
    ASSERT_TRUE(q.Accept(2, std::vector<Vec2>{{5, -5}}));
    q.BeginTick();
    EXPECT_FALSE(q.Take()) << "id 2 was applied already";
    ASSERT_TRUE(q.Accept(3, std::vector<Vec2>{{5, -5}}));
    q.BeginTick();
    EXPECT_EQ(q.Take(), (Vec2{1, -1})) << "clamped to the stick's range";
}

TEST(InputQueue, BudgetHoldsMovementToTheTickRate) {
    InputQueue q;
    std::vector<Vec2> many(25, {1, 0});
    int applied = 0;
    for (int tick = 0; tick < 600; ++tick) {
        // Starting at Applied resends what is still waiting and leaves no hole, so the queue is
        // full on each tick and only the budget limits Take.
        q.Accept(q.Applied(), many);  // a cheat that always has 25 inputs ready
        q.BeginTick();
        while (q.Take())
            ++applied;
    }
    // The ceiling is the steady allowance per tick plus one full reserve of saved budget.
    EXPECT_LE(applied, 600 * InputQueue::kBudgetPerTick + InputQueue::kMaxBudget);
    EXPECT_GE(applied, 600) << "an honest rate is never held back";

    // A client clock 3% fast keeps its backlog small instead of piling it up.
    InputQueue drifting;
    double owed = 0;
    uint32_t sent = 0;
    for (int tick = 0; tick < 6000; ++tick) {
        // Adds 1.03 inputs per tick: usually one is sent, and about every 33rd tick a second. Over
        // 6000 ticks that makes about 6180, so a strict one per tick would leave some 180 waiting.
        for (owed += 1.03; owed >= 1; owed -= 1) {
            // Sends everything not yet applied plus one new input. With 10 sent and 9 applied the
            // list has 2 entries, ids 9 and 10.
            drifting.Accept(drifting.Applied(), std::vector<Vec2>(sent + 1 - drifting.Applied()));
            ++sent;
        }
        drifting.BeginTick();
        while (drifting.Take()) {
        }
    }
    EXPECT_LE(drifting.Pending(), 2u);
}

TEST(InputQueue, RejectsWhatNoClientSends) {
    InputQueue q;
    EXPECT_FALSE(q.Accept(0, std::vector<Vec2>(InputQueue::kMaxPerMessage + 1)));
    // NaN compares false with any bound, so it has to be rejected outright and cannot be left to
    // clamping.
    EXPECT_FALSE(q.Accept(0, std::vector<Vec2>{{std::nanf(""), 0}}));
    EXPECT_FALSE(q.Accept(0, std::vector<Vec2>{{0, INFINITY}}));
    EXPECT_EQ(q.Pending(), 0u);
}

TEST(RoomMovement, WorldStateReportsPositionsAndAppliedInputs) {
    RoomHarness h;
    uint8_t a = h.Join();
    uint8_t b = h.Join();
    h.Send(a, in::InputState{0, {{1, 0}, {1, 0}, {0, -1}}});
    // 0.2 seconds at 30 world states per second makes 6; the bounds of 5 and 7 allow for where the
    // ticks fall.
    h.Advance(0.2);
    auto worlds = h.Received<out::WorldState>(b);
    ASSERT_GE(worlds.size(), 5u) << "30 per second";
    ASSERT_LE(worlds.size(), 7u);
    const auto& last = worlds.back();
    ASSERT_EQ(last.PlayerStates.size(), 2u);
    const auto& state = last.PlayerStates[0];
    EXPECT_EQ(state.PlayerIndex, a);
    EXPECT_EQ(state.PredictionID, 3u);
    float speed = h.room.Settings().MovementSpeed;
    // Each input moves the player by speed / 60. Two steps right and one down give the offsets
    // checked here, and the third input brings PredictionID to 3.
    EXPECT_FLOAT_EQ(static_cast<float>(state.X), h.layout.SpawnPoint(a).x + 2 * speed / 60);
    EXPECT_FLOAT_EQ(static_cast<float>(state.Y), -speed / 60);
    EXPECT_EQ(last.PlayerStates[1].PredictionID, 0u);
    auto world = std::find_if(h.sent.begin(), h.sent.end(), [](const Outgoing& o) {
        return std::holds_alternative<out::WorldState>(o.message);
    });
    EXPECT_FALSE(world->Reliable()) << "world states travel unreliably";
    EXPECT_EQ(h.Send(a, in::InputState{3, {{NAN, 0}}}), Verdict::Hostile);
}

TEST(RoomMovement, VentsMoveVexorsAndHoldThemStill) {
    RoomHarness h;
    h.StartGame(4);
    uint8_t vexor = h.FirstVexor();
    uint8_t agent = h.Agents()[0];
    EXPECT_EQ(h.Send(agent, in::EnterVent{1}), Verdict::Refused) << "Agents do not vent";
    EXPECT_EQ(h.Send(vexor, in::EnterVent{2}), Verdict::Refused) << "vent 2 is far away";
    EXPECT_EQ(h.Send(vexor, in::EnterVent{17}), Verdict::Hostile);
    ASSERT_EQ(h.Send(vexor, in::EnterVent{1}), Verdict::Accepted);
    EXPECT_EQ(h.Position(vexor), (Vec2{1, 0}));
    auto entered = h.Received<out::EnterVentAck>(agent);
    ASSERT_EQ(entered.size(), 1u);
    EXPECT_EQ(entered[0].Initiator, vexor);
    EXPECT_EQ(entered[0].VentIndex, 1);

    auto id = h.room.Players().Find(vexor)->inputs.Applied();
    h.Send(vexor, in::InputState{id, {{1, 0}, {1, 0}}});
    h.Advance(0.1);
    EXPECT_EQ(h.Position(vexor), (Vec2{1, 0})) << "inputs in a vent move nothing";
    // Inputs ignored for movement must still advance Applied, because world states report it to
    // the client as PredictionID.
    EXPECT_EQ(h.room.Players().Find(vexor)->inputs.Applied(), id + 2) << "but they count";
    EXPECT_EQ(h.Send(vexor, in::KillPlayer{agent}), Verdict::Refused) << "no kills from a vent";

    EXPECT_EQ(h.Send(vexor, in::NavigateToVent{4}), Verdict::Refused) << "not connected to 1";
    // Moving between vents also moves the player, so the exit below has to name the new vent.
    ASSERT_EQ(h.Send(vexor, in::NavigateToVent{3}), Verdict::Accepted);
    EXPECT_EQ(h.Position(vexor), (Vec2{0, 40}));
    EXPECT_EQ(h.Send(vexor, in::ExitVent{1}), Verdict::Refused) << "it is in vent 3 now";
    ASSERT_EQ(h.Send(vexor, in::ExitVent{3}), Verdict::Accepted);
    EXPECT_EQ(h.Received<out::ExitVentAck>(agent).size(), 1u);
    EXPECT_EQ(h.Send(vexor, in::NavigateToVent{1}), Verdict::Refused) << "not in a vent";
}

TEST(RoomMovement, AMeetingBringsVexorsOutOfTheirVent) {
    RoomHarness h;
    h.StartGame(4);
    uint8_t vexor = h.FirstVexor();
    ASSERT_EQ(h.Send(vexor, in::EnterVent{1}), Verdict::Accepted);
    ASSERT_EQ(h.Send(h.Agents()[0], in::EmergencyMeeting{}), Verdict::Accepted);
    auto exits = h.Received<out::ExitVentAck>(h.Agents()[1]);
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].Initiator, vexor);
    // 0 means the player is in no vent.
    EXPECT_EQ(h.room.Players().Find(vexor)->vent, 0);
}

TEST(Surveillance, CamerasAreSharedAdminIsPrivate) {
    RoomHarness h;
    h.StartGame(4);
    uint8_t a = 1, b = 2, c = 3;
    ASSERT_EQ(h.Send(a, in::AccessCamera{}), Verdict::Accepted);
    ASSERT_EQ(h.Send(b, in::AccessCamera{}), Verdict::Accepted);
    EXPECT_EQ(h.Count<out::AccessCameraAck>(c), 2) << "everyone's camera lights blink";
    // Drops the acks counted so far, so the counts below see only the release.
    h.Clear();
    ASSERT_EQ(h.Send(a, in::ReleaseCamera{}), Verdict::Accepted);
    auto released = h.Received<out::ReleaseCameraAck>(c);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].NumPlayersUsingCamera, 1);
    EXPECT_EQ(h.Count<out::ReleaseCameraAck>(a), 1);
    EXPECT_EQ(h.Count<out::ReleaseCameraAck>(b), 0) << "it would close b's open view";
    EXPECT_EQ(h.Send(a, in::ReleaseCamera{}), Verdict::Refused);

    h.WalkTo(c, {10, 10});
    EXPECT_EQ(h.Send(c, in::AccessCamera{}), Verdict::Refused);
    // A refusal is answered too, with Success false, so the last ack has to be the one to read.
    EXPECT_FALSE(h.Received<out::AccessCameraAck>(c).back().Success);

    h.Clear();
    ASSERT_EQ(h.Send(a, in::AccessSensors{}), Verdict::Accepted);
    EXPECT_EQ(h.Count<out::AccessSensorsAck>(b), 0);
    EXPECT_TRUE(h.Received<out::AccessSensorsAck>(a)[0].Success);
    ASSERT_EQ(h.Send(a, in::ReleaseSensors{}), Verdict::Accepted);
    EXPECT_TRUE(h.Received<out::ReleaseSensorsAck>(a)[0].Success);
}

}  // namespace
}  // namespace vexor::server::game::testing
