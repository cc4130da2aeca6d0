/*
 * Plays sabotages in a started four-player game: who may begin one, what blocks another, and how
 * repairs, run times and cooldowns end them or hold them back. The Sabotages fixture builds its
 * own Room on a DoorRecorder in place of the plain floor, so a test can ask which doors are shut.
 * Send and Advance both drain the outbox into one list per message kind; these grow through the
 * whole test and are compared in full.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "RoomHarness.h"

namespace vexor::server::game::testing {
namespace {

// Records which door sets are shut.
class DoorRecorder final : public Movement {
  public:
    // Placing and stepping pass through to an OpenFloor, while the door and blocker calls only
    // change the recorded state.
    void Place(uint8_t number, Vec2 position) override { floor.Place(number, position); }
    void Remove(uint8_t) override {}
    void StepAll(std::span<Move> moves) override { floor.StepAll(moves); }
    void SetGhost(uint8_t, bool) override {}
    void SetLobbyBlockers(bool active) override { blockers = active; }
    void SetDoorsClosed(std::string_view set, bool closed) override {
        if (closed) {
            shut.insert(std::string(set));
        } else {
            shut.erase(std::string(set));
        }
    }

    OpenFloor floor;
    std::set<std::string> shut;
    bool blockers = false;
};

class Sabotages : public ::testing::Test {
  protected:
    // Members are initialised in declaration order, so catalogue, layout, doors and now have to
    // stay declared ahead of room, which is built from them.
    Sabotages() : room({"ROOM01", TestProfile(), false, 3}, catalogue, layout, doors, now) {}

    // Four joins meet the minimum and 1.1 seconds outlast the countdown. With a single Vexor,
    // picking an Agent is simple: if the Vexor is 1 the agent is 2, and if it is 3 the agent is 1.
    void SetUp() override {
        for (int i = 0; i < 4; ++i) {
            out::JoinMatchAck refusal;
            room.Join("u" + std::to_string(i), "p", refusal);
        }
        EXPECT_TRUE(doors.blockers);
        Advance(1.1);
        ASSERT_EQ(room.State(), RoomState::Playing);
        EXPECT_FALSE(doors.blockers) << "the lobby blockers open at the start";
        vexor = room.Players().Vexors().front();
        agent = vexor == 1 ? 2 : 1;
        Advance(1);  // the opening cooldown
    }

    void Advance(double seconds) {
        now += seconds;
        room.Update(now);
        Collect();
    }
    Verdict Send(uint8_t player, ClientMessage m) {
        auto v = room.Receive(player, m);
        Collect();
        return v;
    }
    // Records each message once, whoever it is addressed to. Refused repair openings are kept as
    // well, as false.
    void Collect() {
        for (auto& o : room.TakeOutbox()) {
            if (auto* s = std::get_if<out::Sabotage>(&o.message))
                started.push_back(s->SabotageId);
            if (auto* f = std::get_if<out::SabotageFinish>(&o.message))
                finished.push_back(f->SabotageId);
            if (auto* r = std::get_if<out::SabotageTaskEndAck>(&o.message))
                repaired.push_back(r->TaskId);
            if (auto* a = std::get_if<out::SabotageTaskStartAck>(&o.message))
                repairOpened.push_back(a->Success);
        }
    }

    Catalogue catalogue = TestCatalogue();
    StationLayout layout = TestLayout();
    DoorRecorder doors;
    double now = 50;
    Room room;
    uint8_t vexor = 0;
    uint8_t agent = 0;
    std::vector<int> started, finished, repaired;
    std::vector<bool> repairOpened;
};

TEST_F(Sabotages, DoorsShutForTheirTimeAndHoldBackCriticalOnes) {
    EXPECT_EQ(Send(agent, in::Sabotage{4}), Verdict::Refused) << "Agents cannot sabotage";
    ASSERT_EQ(Send(vexor, in::Sabotage{4}), Verdict::Accepted);
    EXPECT_EQ(started, std::vector<int>{4});
    EXPECT_EQ(doors.shut, std::set<std::string>{"Door-Jack-Lobby"});
    EXPECT_EQ(Send(vexor, in::Sabotage{1}), Verdict::Refused) << "critical ones wait out the doors";
    Advance(10.05);
    EXPECT_EQ(finished, std::vector<int>{4});
    EXPECT_TRUE(doors.shut.empty());
    // These two checks need this order: a running critical sabotage would itself refuse the doors
    // and hide the cooldown.
    EXPECT_EQ(Send(vexor, in::Sabotage{4}), Verdict::Refused) << "its own cooldown runs on";
    EXPECT_EQ(Send(vexor, in::Sabotage{1}), Verdict::Accepted);
}

TEST_F(Sabotages, LightsEndWhenEveryRepairPointIsFixed) {
    ASSERT_EQ(Send(vexor, in::Sabotage{2}), Verdict::Accepted);  // Energy: points 3 and 4
    EXPECT_EQ(Send(vexor, in::Sabotage{4}), Verdict::Refused) << "one critical sabotage blocks all";
    EXPECT_EQ(Send(agent, in::SabotageTaskEnd{2, 3}), Verdict::Refused) << "panel never opened";
    ASSERT_EQ(Send(agent, in::SabotageTaskStart{3}), Verdict::Accepted);
    ASSERT_EQ(Send(agent, in::SabotageTaskEnd{2, 3}), Verdict::Accepted);
    EXPECT_EQ(repaired, std::vector<int>{3});
    EXPECT_TRUE(finished.empty());
    EXPECT_EQ(Send(agent, in::SabotageTaskStart{3}), Verdict::Refused) << "already fixed";
    EXPECT_EQ(Send(agent, in::SabotageTaskStart{1}), Verdict::Refused) << "not a repair point";
    ASSERT_EQ(Send(vexor, in::SabotageTaskStart{4}), Verdict::Accepted);
    ASSERT_EQ(Send(vexor, in::SabotageTaskEnd{2, 4}), Verdict::Accepted);
    EXPECT_EQ(finished, std::vector<int>{2});
    // One entry per SabotageTaskStart: point 3 opens, point 3 again and task 1 fail, point 4
    // opens.
    EXPECT_EQ(repairOpened, (std::vector<bool>{true, false, false, true}));
    // Forty seconds outlast both the 30-second countdown and the cooldown.
    Advance(40);
    EXPECT_EQ(room.State(), RoomState::Playing) << "a repaired countdown ends nothing";
    EXPECT_EQ(Send(vexor, in::Sabotage{1}), Verdict::Accepted) << "after its ten-second cooldown";
}

TEST_F(Sabotages, ControlEndsByItsCountdownAndIsLimited) {
    ASSERT_EQ(Send(vexor, in::Sabotage{3}), Verdict::Accepted);
    Advance(9.9);
    EXPECT_TRUE(finished.empty());
    Advance(0.2);
    EXPECT_EQ(finished, std::vector<int>{3});
    // Six seconds outlast Control's 5-second cooldown, so the refusal comes from the use limit:
    // one Vexor, one use. Sabotage 1 is still accepted, so the limit counts per sabotage.
    Advance(6);
    EXPECT_EQ(Send(vexor, in::Sabotage{3}), Verdict::Refused)
        << "used as often as there are Vexors";
    EXPECT_EQ(Send(vexor, in::Sabotage{1}), Verdict::Accepted);
}

// No sabotage is running here, yet unknown ids are Hostile and not Refused, so an unknown id
// outweighs the state of the game.
TEST_F(Sabotages, UnknownIdsAreHostile) {
    EXPECT_EQ(Send(vexor, in::Sabotage{9}), Verdict::Hostile);
    EXPECT_EQ(Send(agent, in::SabotageTaskStart{99}), Verdict::Hostile);
    EXPECT_EQ(Send(agent, in::SabotageTaskEnd{9, 3}), Verdict::Hostile);
}

}  // namespace
}  // namespace vexor::server::game::testing
