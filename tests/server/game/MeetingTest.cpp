/*
 * Exercises meetings at two levels: the vote tally as a plain function, and whole meetings in a
 * RoomHarness that sends requests as a player, steps the clock and collects what each player
 * receives. The MeetingFlow fixture shortens the phase timings, so a test walks through
 * discussion, voting and result screens in a few simulated seconds. Order matters, because each
 * Send is judged by the phase, positions and deaths left by the calls before it. The last test
 * checks how long the result screens hold play, first as arithmetic and then in a running room.
 */
#include <gtest/gtest.h>

#include "RoomHarness.h"

namespace vexor::server::game::testing {
namespace {

TEST(Tally, TheClientsRule) {
    const std::vector<uint8_t> players = {1, 2, 3, 4};
    struct Case {
        std::vector<int8_t> votes;  // index 0 carries no vote
        std::optional<uint8_t> ejected;
    };
    // Votes are indexed by player number; a positive entry names a player, -1 is a skip and 0 is
    // no vote. In the first case player 2 has two votes against one for player 3 and one skip, so
    // 2 is ejected. The last list is shorter than the player list, so missing entries must be
    // tolerated.
    const Case cases[] = {
        {{0, 2, 2, -1, 3}, 2},    // single leader
        {{0, 2, 2, -1, -1}, {}},  // tie with the skip
        {{0, 2, 3, 0, 0}, {}},    // tie between players
        {{0, -1, -1, 2, 0}, {}},  // skip majority
        {{0, 0, 0, 0, 0}, {}},    // nobody voted: everyone ties at 0
        {{0, 0, 4, 0, 0}, 4},     // one vote is enough when nobody else has any
        {{0}, {}},                // nothing at all
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tally(c.votes, players), c.ejected) << ::testing::PrintToString(c.votes);
    }
}

// Each test starts with one Vexor and four Agents already in play. Tests pick players by role
// instead of by fixed number.
class MeetingFlow : public ::testing::Test {
  protected:
    void SetUp() override {
        auto profile = TestProfile();
        profile.timings.discussionSeconds = 2;
        profile.timings.votingSeconds = 5;
        profile.timings.meetingScreenSeconds = 3;
        // Without a cooldown after the meeting, the result screens alone decide when the Vexor may
        // kill again.
        profile.settings.EmergencyMeetingVexorActionCooldown = 0;
        h = std::make_unique<RoomHarness>(profile);
        players = h->StartGame(5);
        vexor = h->FirstVexor();
        agents = h->Agents();
        // Steps past the opening cooldowns, so that a kill can be the first move of a test.
        h->Advance(1.1);
    }

    std::unique_ptr<RoomHarness> h;
    std::vector<uint8_t> players;
    uint8_t vexor = 0;
    std::vector<uint8_t> agents;
};

TEST_F(MeetingFlow, DiscussionVotingResultAndResume) {
    ASSERT_EQ(h->Send(vexor, in::KillPlayer{agents[0]}), Verdict::Accepted);
    ASSERT_EQ(h->Send(agents[1], in::ReportBody{agents[0]}), Verdict::Accepted);
    auto info = h->Received<out::ReportBodyInfo>(agents[2]);
    ASSERT_EQ(info.size(), 1u);
    // The victim arrives in PlayerNumber and the reporter in KilledPlayer, the reverse of what the
    // names suggest. Swapping them to match the names would break this contract.
    EXPECT_EQ(info[0].PlayerNumber, agents[0]) << "slot 0 is the dead player";
    EXPECT_EQ(info[0].KilledPlayer, agents[1]) << "slot 1 is the reporter";
    EXPECT_EQ(info[0].TimeToVote, 2);

    EXPECT_EQ(h->Send(agents[1], in::RegisterVote{-1}), Verdict::Refused) << "still discussing";
    EXPECT_EQ(h->Send(vexor, in::KillPlayer{agents[2]}), Verdict::Refused)
        << "no kills in a meeting";
    h->Advance(2.05);
    auto voting = h->Received<out::StartVoting>(vexor);
    ASSERT_EQ(voting.size(), 1u);
    EXPECT_EQ(voting[0].VotingTime, 5);

    // Voting opened about 0.05 seconds ago, so after this step roughly 3.45 of its 5 seconds
    // remain. The ack rounds that down to 3.
    h->Advance(1.5);
    EXPECT_EQ(h->Send(agents[1], in::RegisterVote{static_cast<int8_t>(agents[2])}),
              Verdict::Accepted);
    auto acks = h->Received<out::RegisterVoteAck>(agents[3]);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].PlayerNumber, agents[1]);
    EXPECT_EQ(acks[0].VotingTime, 3) << "whole seconds left";
    EXPECT_EQ(h->Send(agents[1], in::RegisterVote{-1}), Verdict::Refused) << "a vote is final";
    EXPECT_EQ(h->Send(agents[0], in::RegisterVote{-1}), Verdict::Refused) << "the dead do not vote";
    EXPECT_EQ(h->Send(vexor, in::RegisterVote{static_cast<int8_t>(agents[0])}), Verdict::Refused)
        << "nobody votes for the dead";
    EXPECT_EQ(h->Send(vexor, in::RegisterVote{static_cast<int8_t>(agents[2])}), Verdict::Accepted);
    // Two living Agents have not voted yet and time remains, so no result may be out.
    EXPECT_EQ(h->Count<out::VotingResult>(vexor), 0);

    // About 5.55 seconds of voting time have now passed, so the clock closes the vote, and some of
    // the result screen time has already run.
    h->Advance(4);  // the others never vote
    auto results = h->Received<out::VotingResult>(agents[0]);
    ASSERT_EQ(results.size(), 1u);
    // The list needs one entry more than the highest player number, because index 0 is unused. The
    // dead player and the two who never voted keep their 0.
    std::vector<int8_t> expected(h->room.Players().HighestNumber() + 1, 0);
    expected[agents[1]] = static_cast<int8_t>(agents[2]);
    expected[vexor] = static_cast<int8_t>(agents[2]);
    EXPECT_EQ(results[0].Votes, expected);
    EXPECT_FALSE(results[0].Vexor);
    EXPECT_TRUE(h->room.Players().Find(agents[2])->dead) << "ejected";
    for (uint8_t n : h->room.Players().Present()) {
        EXPECT_EQ(h->Position(n), h->layout.SpawnPoint(n)) << "back on the spawn points";
    }

    EXPECT_EQ(h->Send(vexor, in::KillPlayer{agents[3]}), Verdict::Refused) << "result screens";
    // This carries the clock past the 3 seconds of result screens. The same kill is then accepted,
    // since the meeting put both players back on their spawn points.
    h->Advance(3.1);
    EXPECT_EQ(h->Send(vexor, in::KillPlayer{agents[3]}), Verdict::Accepted);
}

TEST_F(MeetingFlow, VotingEndsWhenEveryLivingPlayerVoted) {
    ASSERT_EQ(h->Send(agents[0], in::EmergencyMeeting{}), Verdict::Accepted);
    auto info = h->Received<out::EmergencyMeetingInfo>(vexor);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].PlayerNumber, agents[0]);
    h->Advance(2.05);
    // The fifth skip completes the ballot with nearly all of the 5 seconds left, so the single
    // result below can only come from everyone having voted.
    for (uint8_t n : players)
        h->Send(n, in::RegisterVote{-1});
    auto results = h->Received<out::VotingResult>(vexor);
    ASSERT_EQ(results.size(), 1u) << "no waiting for the clock";
    EXPECT_EQ(h->room.Players().LivingAgents(), 4) << "a skip majority ejects nobody";
}

// Builds its own room, since the meeting limit and the opening wait have to be in the profile
// before the room exists. Each step removes one obstacle, so that the next refusal has a single
// cause.
TEST_F(MeetingFlow, EmergencyButtonRefusals) {
    auto profile = TestProfile();
    profile.settings.MaxEmergencyMeetings = 1;
    profile.settings.EmergencyMeetingWaitTime = 10;
    RoomHarness room(profile);
    room.StartGame(4);
    auto agent = room.Agents()[0];
    EXPECT_EQ(room.Send(agent, in::EmergencyMeeting{}), Verdict::Refused) << "opening wait";
    room.Advance(10);
    room.WalkTo(agent, {5, 0});
    EXPECT_EQ(room.Send(agent, in::EmergencyMeeting{}), Verdict::Refused) << "away from the button";
    room.WalkTo(agent, {0, 0});
    EXPECT_EQ(room.Send(room.FirstVexor(), in::Sabotage{1}), Verdict::Accepted);
    EXPECT_EQ(room.Send(agent, in::EmergencyMeeting{}), Verdict::Refused) << "critical sabotage";

    // Starting and then ending repair task 3 clears sabotage 1. The meeting accepted next uses up
    // the only one allowed.
    ASSERT_EQ(room.Send(agent, in::SabotageTaskStart{3}), Verdict::Accepted);
    ASSERT_EQ(room.Send(agent, in::SabotageTaskEnd{1, 3}), Verdict::Accepted);
    EXPECT_EQ(room.Send(agent, in::EmergencyMeeting{}), Verdict::Accepted);
    room.Advance(10);
    EXPECT_EQ(room.Send(agent, in::EmergencyMeeting{}), Verdict::Refused) << "no meetings left";
}

TEST_F(MeetingFlow, KillAndReportRefusals) {
    struct Case {
        const char* what;
        uint8_t killer;
        uint8_t victim;
    };
    const Case cases[] = {
        {"an Agent cannot kill", agents[0], agents[1]},
        {"a Vexor cannot kill a Vexor", vexor, vexor},
        {"nobody in that slot", vexor, 9},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(h->Send(c.killer, in::KillPlayer{c.victim}), Verdict::Refused) << c.what;
    }
    // Slot 9 above is within range but empty, so it is merely refused. Slot 0 is out of range,
    // which earns the harsher verdict.
    EXPECT_EQ(h->Send(vexor, in::KillPlayer{0}), Verdict::Hostile);

    h->WalkTo(agents[0], {3, 0});
    // A refused kill must not start the cooldown: the kill two lines below is accepted with no
    // time passing in between.
    EXPECT_EQ(h->Send(vexor, in::KillPlayer{agents[0]}), Verdict::Refused) << "out of reach";
    EXPECT_EQ(h->Send(agents[1], in::ReportBody{agents[2]}), Verdict::Refused) << "no body";
    ASSERT_EQ(h->Send(vexor, in::KillPlayer{agents[1]}), Verdict::Accepted);
    auto kills = h->Received<out::KillPlayerAck>(agents[3]);
    ASSERT_EQ(kills.size(), 1u);
    EXPECT_EQ(kills[0].Initiator, vexor);
    EXPECT_EQ(kills[0].PlayerNumber, agents[1]);
    EXPECT_FLOAT_EQ(kills[0].X, h->layout.SpawnPoint(agents[1]).x);
    EXPECT_EQ(h->Send(vexor, in::KillPlayer{agents[2]}), Verdict::Refused) << "cooldown";
    EXPECT_EQ(h->Send(agents[1], in::ReportBody{agents[1]}), Verdict::Refused) << "dead reporter";
    h->WalkTo(agents[2], {4, 0});
    EXPECT_EQ(h->Send(agents[2], in::ReportBody{agents[1]}), Verdict::Refused) << "too far";
}

// Play resumes when the client's result screens have closed: the tally's
// pauses, half a second per marker, the ejection screen and its closing.
TEST(MeetingScreens, PlayResumesAsTheClientsResultScreensClose) {
    const RoomTimings normal = RoomProfile::Normal().timings;
    struct Case {
        std::vector<int8_t> votes;
        double seconds;
    };
    // The base is 11 seconds, and each non-zero entry from index 1 on adds half a second. {0, 2,
    // -1, 2, 0} has three of them, so 11 + 3 * 0.5 = 12.5.
    const Case cases[] = {
        {{}, 11},
        {{0, 0, 0, 0}, 11},        // nobody voted
        {{0, 2, -1, 2, 0}, 12.5},  // skips count like votes
        {{5, 2}, 11.5},            // index 0 carries no vote
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(normal.ResultScreenSeconds(c.votes), c.seconds)
            << ::testing::PrintToString(c.votes);

    auto profile = TestProfile();
    profile.timings = normal;
    profile.timings.discussionSeconds = 1;
    // Long enough that the clock cannot end the vote; the four ballots do.
    profile.timings.votingSeconds = 60;
    profile.settings.EmergencyMeetingVexorActionCooldown = 0;
    RoomHarness h(profile);
    const auto players = h.StartGame(4);
    const uint8_t vexor = h.FirstVexor();
    const auto agents = h.Agents();
    h.Advance(1.1);
    ASSERT_EQ(h.Send(agents[0], in::EmergencyMeeting{}), Verdict::Accepted);
    h.Advance(1.05);
    for (uint8_t n : players)
        ASSERT_EQ(h.Send(n, in::RegisterVote{-1}), Verdict::Accepted);
    ASSERT_EQ(h.Count<out::VotingResult>(vexor), 1);
    // Four skips make the screens last 11 + 2 = 13 seconds. The first step stops at 12.9 and the
    // second reaches 13.1, which brackets the moment play resumes.
    h.Advance(11 + 4 * 0.5 - 0.1);
    EXPECT_EQ(h.Send(vexor, in::KillPlayer{agents[1]}), Verdict::Refused) << "screens still up";
    h.Advance(0.2);
    EXPECT_EQ(h.Send(vexor, in::KillPlayer{agents[1]}), Verdict::Accepted);
}

}  // namespace
}  // namespace vexor::server::game::testing
