/*
 * Sends a table of out-of-range requests into one running four-player game, expects the same
 * hostile verdict for each, and then confirms that the game is still playing with its three living
 * Agents.
 */
#include <gtest/gtest.h>

#include "RoomHarness.h"

namespace vexor::server::game::testing {
namespace {

// Values outside what the map, the catalogue and the room allow mark the
// sender hostile, whatever the state of the game.
TEST(RangeChecks, OutOfRangeValuesAreHostile) {
    RoomHarness h;
    h.StartGame(4);
    uint8_t vexor = h.FirstVexor();
    uint8_t agent = h.Agents()[0];
    struct Case {
        const char* what;
        uint8_t sender;
        ClientMessage message;
    };
    // The votes are sent while no meeting runs, yet they must come out Hostile and not Refused, so
    // the range has to be checked before the phase. Senders match the action: the Vexor kills and
    // vents, an Agent does tasks.
    const Case cases[] = {
        {"victim 0", vexor, in::KillPlayer{0}},
        {"victim past the slots", vexor, in::KillPlayer{13}},
        {"body 255", agent, in::ReportBody{255}},
        {"vote -2", agent, in::RegisterVote{-2}},
        {"vote for slot 40", agent, in::RegisterVote{40}},
        {"vent 0", vexor, in::EnterVent{0}},
        {"vent 17", vexor, in::NavigateToVent{17}},
        {"vent 200", vexor, in::ExitVent{200}},
        {"task row 4", agent, in::TaskStart{4}},
        {"task row -3", agent, in::TaskEnd{-3}},
        {"unknown sabotage", vexor, in::Sabotage{-1}},
        {"unknown repair task", agent, in::SabotageTaskStart{42}},
        {"unknown sabotage in a repair", agent, in::SabotageTaskEnd{77, 3}},
        {"non-finite input", agent,
         in::InputState{0, {{0, std::numeric_limits<float>::infinity()}}}},
        {"more inputs than any client sends", agent,
         in::InputState{0, InputList(std::vector<Vec2>(65))}},
    };
    // The cases share one room, so a hostile verdict must not stop it from judging later messages
    // by the same player.
    for (const auto& c : cases)
        EXPECT_EQ(h.Send(c.sender, c.message), Verdict::Hostile) << c.what;
    EXPECT_EQ(h.room.State(), RoomState::Playing) << "none of them changed the game";
    EXPECT_EQ(h.room.Players().LivingAgents(), 3);
}

}  // namespace
}  // namespace vexor::server::game::testing
