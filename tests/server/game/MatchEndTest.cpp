/*
 * Drives a room directly through RoomHarness, with no network, and checks how matches end and who
 * is told what. Player actions go in through Send and Leave, time passes only through Advance, and
 * the messages the room sends pile up in the harness until Clear. The MatchEnd tests share a
 * started match and usually finish with ExpectEnd, which runs the room on until it is closed, so
 * no further play can follow it. The last test builds its own harness for six players and searches
 * everything that was sent.
 */
#include <gtest/gtest.h>

#include "RoomHarness.h"

namespace vexor::server::game::testing {
namespace {

// Scripted four-player matches (one Vexor, three Agents) played to each of
// the six ends.
class MatchEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        players = h.StartGame(4);
        ASSERT_EQ(h.room.State(), RoomState::Playing);
        vexor = h.FirstVexor();
        agents = h.Agents();
        ASSERT_EQ(agents.size(), 3u);
        h.Advance(1.1);  // the opening kill and sabotage cooldown
    }

    void Kill(uint8_t victim) {
        // SetUp has already waited out the opening cooldown, so only the second and later kills
        // have to wait.
        if (kills++ > 0)
            h.Advance(h.room.Settings().KillCooldownTime + 0.1);
        ASSERT_EQ(h.Send(vexor, in::KillPlayer{victim}), Verdict::Accepted);
    }

    // Everyone alive votes for `target` (-1 skips) once voting opens.
    void VoteOut(int8_t target) {
        // A meeting must be under way already. The extra 0.05 carries the clock just past the end
        // of the discussion.
        h.Advance(TestProfile().timings.discussionSeconds + 0.05);
        ASSERT_EQ(h.Count<out::StartVoting>(players[0]), 1);
        for (uint8_t n : players) {
            // The dead cast no vote here, so the living alone decide the result.
            if (h.room.Players().Find(n)->Alive())
                h.Send(n, in::RegisterVote{target});
        }
    }

    void FinishAllTasks(uint8_t agent) {
        for (int row = 0; row < kTasksPerPlayer; ++row) {
            // A row can have several steps. Each pass does one, and the loop ends when the row has
            // no current object left. A refused step leaves the function through the assertion, so
            // it cannot loop forever.
            while (h.room.CurrentMatch()->Tasks().CurrentObject(agent, row)) {
                ASSERT_EQ(h.Send(agent, in::TaskStart{static_cast<int8_t>(row)}),
                          Verdict::Accepted);
                ASSERT_EQ(h.Send(agent, in::TaskEnd{static_cast<int8_t>(row)}), Verdict::Accepted);
            }
        }
    }

    void ExpectEnd(Side winner, EndReason reason) {
        // Only players still in the room are checked, so a Vexor or Agent who left is passed over.
        for (uint8_t n : h.room.Players().Present()) {
            auto ends = h.Received<out::GameEnd>(n);
            ASSERT_EQ(ends.size(), 1u) << "player " << int(n);
            EXPECT_EQ(ends[0].Winner, static_cast<uint8_t>(winner));
            EXPECT_EQ(ends[0].Reason, static_cast<uint8_t>(reason));
            // The end names the Vexor to everyone, even when that Vexor has been ejected or has
            // left.
            EXPECT_EQ(ends[0].Vexors, std::vector<uint8_t>{vexor});
        }
        EXPECT_EQ(h.room.State(), RoomState::Finished);
        // The finished room stays open for its grace period and closes just after it.
        h.Advance(TestProfile().timings.endGraceSeconds + 0.1);
        EXPECT_TRUE(h.room.IsClosed());
    }

    RoomHarness h;
    std::vector<uint8_t> players;
    uint8_t vexor = 0;
    std::vector<uint8_t> agents;
    int kills = 0;
};

TEST_F(MatchEnd, LastVexorEjected) {
    ASSERT_EQ(h.Send(agents[0], in::EmergencyMeeting{}), Verdict::Accepted);
    // All four are alive and vote alike, the Vexor included, so the result cannot be a tie.
    VoteOut(static_cast<int8_t>(vexor));
    auto result = h.Received<out::VotingResult>(agents[1]);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_TRUE(result[0].Vexor);
    ExpectEnd(Side::Agents, EndReason::Ejection);
}

// One kill leaves two Agents, and voting one of them out leaves one against the Vexor. The
// ejection decides the game, so it is the reason given.
TEST_F(MatchEnd, AgentEjectedLeavesVexorsEven) {
    Kill(agents[0]);
    ASSERT_EQ(h.Send(agents[1], in::ReportBody{agents[0]}), Verdict::Accepted);
    VoteOut(static_cast<int8_t>(agents[2]));
    auto result = h.Received<out::VotingResult>(vexor);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_FALSE(result[0].Vexor);
    ExpectEnd(Side::Vexors, EndReason::Ejection);
}

TEST_F(MatchEnd, AllTaskStepsDone) {
    for (uint8_t agent : agents)
        FinishAllTasks(agent);
    const auto& tasks = h.room.CurrentMatch()->Tasks();
    EXPECT_EQ(tasks.TasksDone(), tasks.TotalTasks());
    ExpectEnd(Side::Agents, EndReason::TasksDone);
}

TEST_F(MatchEnd, KillsLeaveVexorsEven) {
    Kill(agents[0]);
    // One Vexor against two Agents is not yet even, so the first kill must not end the match.
    EXPECT_EQ(h.Count<out::GameEnd>(vexor), 0);
    Kill(agents[1]);
    ExpectEnd(Side::Vexors, EndReason::TooManyDead);
}

TEST_F(MatchEnd, LastVexorDisconnects) {
    h.Leave(vexor);
    auto gone = h.Received<out::PlayerDisconnect>(agents[0]);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_TRUE(gone[0].Vexor);
    ExpectEnd(Side::Agents, EndReason::VexorLeft);
}

TEST_F(MatchEnd, LeavesAfterTheEndAreAnnouncedLikeAnyOther) {
    h.Leave(vexor);
    ASSERT_EQ(h.room.State(), RoomState::Finished);
    // Noted before the next departure, so the test can show that a finished game's tally no longer
    // changes.
    const int done = h.room.CurrentMatch()->Tasks().TasksDone();
    // Discards the first departure and the game end, so the counts below see only what the second
    // departure causes.
    h.Clear();
    h.Leave(agents[0]);
    for (uint8_t n : {agents[1], agents[2]}) {
        auto gone = h.Received<out::PlayerDisconnect>(n);
        ASSERT_EQ(gone.size(), 1u) << "player " << int(n);
        EXPECT_EQ(gone[0].Number, agents[0]);
        EXPECT_EQ(gone[0].TasksDone, done) << "a finished game's count stands";
        EXPECT_FALSE(gone[0].Vexor);
    }
    EXPECT_EQ(h.room.CurrentMatch()->Tasks().TasksDone(), done);
    EXPECT_EQ(h.Count<out::GameEnd>(agents[1]), 0) << "the game ended once";
}

TEST_F(MatchEnd, AgentDisconnectLeavesVexorsEven) {
    // The kill leaves two Agents, and the departure then brings it to one against one.
    Kill(agents[0]);
    h.Leave(agents[1]);
    ExpectEnd(Side::Vexors, EndReason::AgentLeft);
}

TEST_F(MatchEnd, EnergyCountdownRunsOut) {
    ASSERT_EQ(h.Send(vexor, in::Sabotage{2}), Verdict::Accepted);
    // Nothing may end after 29 seconds, and the match must be over by 30.1, so the countdown lies
    // between the two.
    h.Advance(29);
    EXPECT_EQ(h.Count<out::GameEnd>(vexor), 0);
    h.Advance(1.1);
    ExpectEnd(Side::Vexors, EndReason::Sabotaged);
}

TEST_F(MatchEnd, GameDecidedDuringAMeetingClosesTheVoteFirst) {
    Kill(agents[0]);
    ASSERT_EQ(h.Send(agents[1], in::ReportBody{agents[0]}), Verdict::Accepted);
    h.Clear();
    // With one Agent dead and another gone, a single Agent faces the Vexor while the meeting is
    // still open.
    h.Leave(agents[2]);
    auto& sent = h.sent;
    auto result = std::find_if(sent.begin(), sent.end(), [](const Outgoing& o) {
        return std::holds_alternative<out::VotingResult>(o.message);
    });
    auto end = std::find_if(sent.begin(), sent.end(), [](const Outgoing& o) {
        return std::holds_alternative<out::GameEnd>(o.message);
    });
    ASSERT_NE(result, sent.end());
    ASSERT_NE(end, sent.end());
    // Both iterators point into the same list in sending order, so the smaller one was sent first.
    EXPECT_LT(result, end);
    ExpectEnd(Side::Vexors, EndReason::AgentLeft);
}

// Six players, two Vexors, a kill, a meeting and a departure: until the game
// ends no Agent is ever told who a living Vexor is.
TEST(RoleSecrecy, AgentsNeverLearnTheVexors) {
    auto profile = TestProfile();
    profile.settings.NumVexors = 2;
    RoomHarness h(profile);
    auto players = h.StartGame(6);
    auto vexors = h.room.Players().Vexors();
    ASSERT_EQ(vexors.size(), 2u);
    auto agents = h.Agents();
    for (uint8_t v : vexors) {
        auto start = h.Received<out::GameStart>(v);
        ASSERT_EQ(start.size(), 1u);
        EXPECT_EQ(start[0].Vexors, vexors) << "a Vexor knows its partner";
    }
    h.Advance(1.1);
    ASSERT_EQ(h.Send(vexors[0], in::KillPlayer{agents[0]}), Verdict::Accepted);
    ASSERT_EQ(h.Send(agents[1], in::ReportBody{agents[0]}), Verdict::Accepted);
    h.Advance(TestProfile().timings.discussionSeconds + 0.05);
    // Everybody skips, so nobody is ejected and both Vexors are still alive for the departure
    // below.
    for (uint8_t n : players)
        h.Send(n, in::RegisterVote{-1});
    h.Advance(1);
    // Three living Agents still face the one remaining Vexor, so the match has to go on.
    h.Leave(vexors[0]);
    ASSERT_EQ(h.room.State(), RoomState::Playing);

    for (uint8_t agent : agents) {
        for (const auto& o : h.sent) {
            // `to` is a bit mask of recipients, so one message can count for several Agents. The
            // list was never cleared and covers the match from its beginning.
            if (!(o.to & Bit(agent)))
                continue;
            if (auto* start = std::get_if<out::GameStart>(&o.message)) {
                EXPECT_TRUE(start->Vexors.empty());
                // The Agent does get its own tasks, so the empty Vexor list is not just an empty
                // message.
                EXPECT_FALSE(start->Tasks.empty());
            }
            if (auto* ack = std::get_if<out::JoinMatchAck>(&o.message)) {
                for (const auto& p : ack->Players)
                    EXPECT_FALSE(p.Vexor);
            }
            if (auto* join = std::get_if<out::PlayerJoin>(&o.message)) {
                for (const auto& p : join->Players)
                    EXPECT_FALSE(p.Vexor);
            }
            if (auto* gone = std::get_if<out::PlayerDisconnect>(&o.message)) {
                // Only a departed Vexor is named, as the client's count needs.
                EXPECT_EQ(gone->Vexor, gone->Number == vexors[0]);
            }
            EXPECT_FALSE(std::holds_alternative<out::GameEnd>(o.message));
        }
    }
}

}  // namespace
}  // namespace vexor::server::game::testing
